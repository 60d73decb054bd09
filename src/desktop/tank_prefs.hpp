#pragma once
// "tank-prefs.json": the four tank fields kept between runs.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"
#include "desktop/tank_state.hpp"

namespace desktop {

inline constexpr std::string_view kTankPrefsFileName = "tank-prefs.json";
// A larger file is unreadable; the record itself is a few hundred bytes.
inline constexpr std::size_t kMaxTankPrefsFileBytes = 64 * 1024;

struct TankPrefs {
  PowerMode power_mode = PowerMode::auto_;
  std::string light_mode;
  bool centered = false;
  // As read: every numeric entry, unchecked (load_water_tuning checks).
  std::map<std::string, double> tuning;
};

TankPrefs tank_prefs_from_state(const TankState& state);

// Keys "power_mode", "light_mode", "centered", "tuning" in this order.
base::Json tank_prefs_json(const TankPrefs& prefs);

// Reads the object form or the four-element array form (power mode, light
// mode, centred, tuning). A missing "power_mode" is `auto`; a null or
// unknown one, a missing or mistyped required field, a duplicated key,
// trailing data or anything that is not JSON refuses the whole file.
// Unknown keys are skipped; a tuning value that is not a number refuses
// the whole file (unknown tuning keys and values out of range are dropped
// later, each alone).
base::Result<TankPrefs> parse_tank_prefs(std::string_view text);

// Puts stored preferences into the record: the light mode only when it is
// one of the four scenes, the centred flag, the power mode and the tuning
// entries that pass the tuning check. The revision is not touched.
void apply_tank_prefs(const TankPrefs& prefs, TankState& state);

// The start-up reading of folder/"tank-prefs.json" (at most
// kMaxTankPrefsFileBytes, only a regular file, never blocking). A missing or
// malformed file changes nothing and is not reported; one that cannot be
// read changes nothing and is reported on standard error. Nothing is written
// back. Returns whether the file was applied.
bool apply_tank_prefs_file(const std::filesystem::path& folder, TankState& state);

// Writes the persisted fields of `state` to folder/"tank-prefs.json" through
// a temporary file in the same folder, so the previous file survives a
// failed save whole. A file there that cannot be read or parsed is first
// moved aside as "tank-prefs.json.unreadable" (said on standard error).
// `rename` moves the finished temporary file into place (see
// AtomicWriteOptions); unset, the system's rename.
base::Status save_tank_prefs(
    const std::filesystem::path& folder, const TankState& state,
    const std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)>& rename = {});

}  // namespace desktop
