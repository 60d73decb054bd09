#include "desktop/tank_prefs.hpp"

#include <optional>
#include <string>
#include <utility>

#include "base/json_record.hpp"
#include "base/report.hpp"
#include "base/strict_json.hpp"
#include "desktop/water_tuning.hpp"
#include "platform/files.hpp"

namespace desktop {

namespace {

using PrefsResult = base::Result<TankPrefs>;

const std::string kSaveFailed = "无法保存鱼缸设置：";

PrefsResult refuse(std::string reason) { return PrefsResult::failure("tank-prefs.json: " + std::move(reason)); }

base::Result<PowerMode> read_power_mode(const base::Json& value) {
  if (value.is_string()) {
    if (auto mode = parse_power_mode(value.get_ref<const std::string&>())) return *mode;
  }
  return base::Result<PowerMode>::failure("expected a power mode name, got " + base::describe_json(value));
}

// An object of key → number: any other value refuses the whole file, as
// a number too large for a double does. Keys are checked on apply.
base::Result<std::map<std::string, double>> read_tuning(const base::Json& value) {
  using Tuning = std::map<std::string, double>;
  if (!value.is_object()) return base::Result<Tuning>::failure("expected an object, got " + base::describe_json(value));
  Tuning entries;
  for (const auto& [key, entry] : value.items()) {
    if (!entry.is_number())
      return base::Result<Tuning>::failure("tuning \"" + key + "\": expected a number, got " +
                                           base::describe_json(entry));
    entries.emplace(key, entry.get<double>());
  }
  return entries;
}

// The stored file as read: none when there is none, else its text or the
// reason it cannot be read. A link at the name is the user's own doing (a
// folder of settings kept elsewhere, say) and is followed, by saves too
// when it leads to a file of the user's own.
base::Result<std::optional<std::string>> read_prefs_file(const std::filesystem::path& file) {
  return platform::read_file_limited(file, kMaxTankPrefsFileBytes);
}

// Whether what is at `file` is a preferences file this reader accepts;
// true when there is nothing there.
bool readable_or_missing(const std::filesystem::path& file) {
  auto text = read_prefs_file(file);
  if (!text) return false;
  return !text->has_value() || parse_tank_prefs(**text).ok();
}

}  // namespace

TankPrefs tank_prefs_from_state(const TankState& state) {
  return TankPrefs{state.power_mode, state.light_mode, state.centered, state.tuning};
}

base::Json tank_prefs_json(const TankPrefs& prefs) {
  base::Json tuning = base::Json::object();
  for (const auto& [key, value] : prefs.tuning) tuning[key] = value;
  base::Json json = base::Json::object();
  json["power_mode"] = power_mode_name(prefs.power_mode);
  json["light_mode"] = prefs.light_mode;
  json["centered"] = prefs.centered;
  json["tuning"] = std::move(tuning);
  return json;
}

PrefsResult parse_tank_prefs(std::string_view text) {
  std::string reason;
  auto parsed = base::parse_strict_json(text, &reason);
  if (!parsed) return refuse(reason);
  const base::Json& json = *parsed;
  if (json.is_array() && json.size() != 4)
    return refuse("the array form has " + std::to_string(json.size()) + " elements, not 4");
  auto record = base::JsonRecord::open(json, 4);
  if (!record) return refuse(record.error());

  TankPrefs prefs;
  record->defaulted(0, "power_mode", read_power_mode, prefs.power_mode);
  record->required(1, "light_mode", base::read_string, prefs.light_mode);
  record->required(2, "centered", base::read_boolean, prefs.centered);
  record->required(3, "tuning", read_tuning, prefs.tuning);
  if (record->failed()) return refuse(record->error());
  return prefs;
}

void apply_tank_prefs(const TankPrefs& prefs, TankState& state) {
  if (is_light_scene(prefs.light_mode)) state.light_mode = prefs.light_mode;
  state.centered = prefs.centered;
  state.power_mode = prefs.power_mode;
  state.tuning = load_water_tuning(prefs.tuning);
}

bool apply_tank_prefs_file(const std::filesystem::path& folder, TankState& state) {
  const auto file = folder / kTankPrefsFileName;
  auto text = read_prefs_file(file);
  if (!text) {
    base::report_error(file.string() + ": " + text.error());
    return false;
  }
  if (!text->has_value()) return false;
  auto prefs = parse_tank_prefs(**text);
  if (!prefs) return false;
  apply_tank_prefs(prefs.value(), state);
  return true;
}

base::Status save_tank_prefs(
    const std::filesystem::path& folder, const TankState& state,
    const std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)>& rename) {
  std::string bytes;
  try {
    bytes = tank_prefs_json(tank_prefs_from_state(state)).dump();
  } catch (const std::exception& e) {
    // A light mode that is not valid UTF-8 cannot be written as JSON.
    return base::Status::failure(e.what());
  }

  if (auto made = platform::create_directories(folder); !made) return made;

  // The defaults replace a file that could not be read, but the user's
  // file is kept beside it.
  const auto file = folder / kTankPrefsFileName;
  if (!readable_or_missing(file)) {
    auto aside = platform::move_aside_unreadable(file);
    if (!aside) return base::Status::failure(kSaveFailed + aside.error());
    base::report_error(file.string() + " could not be read; it was kept as " + aside->string());
  }
  platform::AtomicWriteOptions options;
  options.links = platform::LinkPolicy::follow_to_own_file;
  options.rename = rename;
  auto written = platform::write_file_atomically(file, bytes, options);
  if (!written) return base::Status::failure(kSaveFailed + written.error());
  return base::Status::success();
}

}  // namespace desktop
