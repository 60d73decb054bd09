#include "desktop/language.hpp"

#include <optional>
#include <string>

#include "base/report.hpp"
#include "base/strict_json.hpp"
#include "commands/caller_checks.hpp"
#include "desktop/host_texts.hpp"
#include "desktop/tank_commands.hpp"
#include "desktop/tray.hpp"
#include "platform/files.hpp"
#include "platform/known_folders.hpp"

namespace desktop {
namespace {

constexpr std::uint8_t kEnglish = 0;
constexpr std::uint8_t kSimplifiedChinese = 1;
constexpr std::uint8_t kTraditionalChinese = 2;
constexpr std::uint8_t kJapanese = 3;
constexpr std::uint8_t kKorean = 4;
constexpr std::uint8_t kSpanish = 5;

// A larger file is unreadable; the choice itself is a few bytes.
constexpr std::size_t kMaxLanguageFileBytes = 64 * 1024;

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Splits "ll[_Script][_CC][.codeset][@modifier]" (or with '-') into the
// language and the country, both lower case.
struct LocaleParts {
  std::string language;
  std::string country;
};

LocaleParts split_locale(std::string_view locale) {
  const std::size_t end = locale.find_first_of(".@");
  std::string_view name = locale.substr(0, end);
  LocaleParts parts;
  std::size_t start = 0;
  bool first = true;
  while (start <= name.size()) {
    const std::size_t sep = name.find_first_of("_-", start);
    const std::string_view piece =
        name.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
    if (first) {
      parts.language = lower(piece);
      first = false;
    } else if (piece.size() != 4 && parts.country.empty()) {  // a four-letter piece is a script
      parts.country = lower(piece);
    }
    if (sep == std::string_view::npos) break;
    start = sep + 1;
  }
  return parts;
}

}  // namespace

std::uint8_t parse_language_code(std::string_view text) {
  for (std::size_t i = 0; i < kLanguageCodes.size(); ++i)
    if (kLanguageCodes[i] == text) return static_cast<std::uint8_t>(i);
  return kFollowSystemLanguage;
}

std::string_view language_code(std::uint8_t index) {
  return index < kLanguageCodes.size() ? kLanguageCodes[index] : kLanguageCodes[kEnglish];
}

// The Windows table by primary language and sublanguage, on locale names:
// Chinese of Taiwan, Hong Kong and Macao is traditional, every other
// Chinese simplified; Spanish of any country is Spanish.
std::uint8_t locale_language(std::string_view locale) {
  const LocaleParts parts = split_locale(locale);
  if (parts.language == "zh") {
    const bool traditional = parts.country == "tw" || parts.country == "hk" || parts.country == "mo";
    return traditional ? kTraditionalChinese : kSimplifiedChinese;
  }
  if (parts.language == "ja") return kJapanese;
  if (parts.language == "ko") return kKorean;
  if (parts.language == "es") return kSpanish;
  return kEnglish;
}

std::uint8_t system_ui_language() {
  if (auto list = platform::environment_variable("LANGUAGE")) {
    const std::string_view entries = *list;
    std::size_t start = 0;
    while (start < entries.size()) {
      const std::size_t colon = entries.find(':', start);
      const std::string_view entry = entries.substr(start, colon == std::string_view::npos ? colon : colon - start);
      if (!entry.empty()) return locale_language(entry);
      if (colon == std::string_view::npos) break;
      start = colon + 1;
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (auto value = platform::environment_variable(name)) return locale_language(*value);
  return kEnglish;
}

namespace {

std::uint8_t effective_language(std::uint8_t stored) {
  return stored < kLanguageCodes.size() ? stored : system_ui_language();
}

}  // namespace

std::uint8_t ui_language(State& state) { return effective_language(*state.language.lock()); }

base::Result<std::filesystem::path> language_file_path(const shell::App& app) {
  auto folder = app.local_data_dir();
  if (!folder) return base::Result<std::filesystem::path>::failure(folder.error());
  return folder.value() / kLanguageFileName;
}

std::uint8_t language_pref_from_text(std::string_view text) {
  const std::optional<base::Json> value = base::parse_strict_json(text);
  if (!value || !value->is_string()) return kFollowSystemLanguage;
  return parse_language_code(value->get_ref<const std::string&>());
}

void load_language_pref(shell::App& app) {
  std::uint8_t choice = kFollowSystemLanguage;
  if (auto path = language_file_path(app)) {
    // A link at the name is the user's own doing and is followed.
    auto text = platform::read_file_limited(path.value(), kMaxLanguageFileBytes);
    if (!text) base::report_error(path->string() + ": " + text.error());
    if (text && text->has_value()) choice = language_pref_from_text(**text);
  }
  *app.state<State>().language.lock() = choice;
}

base::Json language_answer(State& state) {
  // One read, so the code and the flag always describe the same choice.
  const std::uint8_t stored = *state.language.lock();
  return base::Json::array({std::string(language_code(effective_language(stored))), stored != kFollowSystemLanguage});
}

namespace {

// The studio's window title (taskbar, window switcher) speaks the language
// its page does.
base::Status retitle_studio(shell::App& app) {
  if (!app.on_ui_thread()) {
    std::optional<base::Status> done;
    base::Status ran = app.run_on_ui_thread([&] { done = retitle_studio(app); });
    return ran ? *done : ran;
  }
  shell::Window* studio = app.window("studio");
  if (!studio) return base::Status::success();
  return studio->set_title(std::string(ui_text(ui_language(app.state<State>()), "studio_title")));
}

}  // namespace

base::Result<base::Json> set_language(shell::App& app, std::uint8_t choice, const ReportFailure& report) {
  using JsonResult = base::Result<base::Json>;
  auto path = language_file_path(app);
  if (!path) return JsonResult::failure(path.error());
  const std::string text = choice == kFollowSystemLanguage ? "null" : "\"" + std::string(language_code(choice)) + "\"";
  if (base::Status written =
          platform::write_file_atomically(path.value(), text, platform::LinkPolicy::follow_to_own_file);
      !written)
    return JsonResult::failure(written.error());

  State& state = app.state<State>();
  *state.language.lock() = choice;
  // The choice is stored and in force; a tray that keeps its old texts
  // until the next rebuild is no reason to tell the page it failed.
  if (base::Status rebuilt = rebuild_tray_menu(app); !rebuilt) report(app, rebuilt.error());
  if (base::Status retitled = retitle_studio(app); !retitled) report(app, retitled.error());
  (void)refresh_tray_and_emit(app);

  base::Json answer = language_answer(state);
  (void)app.emit("language-changed", answer, shell::EmitTarget::all());
  return answer;
}

namespace {

// A code is one of the six; null or none returns to following the system.
base::Result<base::Json> set_language_command(commands::CommandCall& call, const std::optional<std::string>& code,
                                              const ReportFailure& report) {
  if (base::Status studio = commands::require_studio(call.window); !studio)
    return base::Result<base::Json>::failure(studio.error());
  std::uint8_t choice = kFollowSystemLanguage;
  if (code) {
    choice = parse_language_code(*code);
    if (choice == kFollowSystemLanguage) return base::Result<base::Json>::failure(kUnsupportedLanguage);
  }
  return set_language(call.app, choice, report);
}

}  // namespace

void register_language_commands(commands::CommandRegistry& registry, ReportFailure report) {
  registry.add("get_language", [](commands::CommandCall& call) -> base::Result<base::Json> {
    return language_answer(call.app.state<State>());
  });
  registry.add("set_language", commands::read_then_run([](commands::ArgReader& a) { return a.optional_string("code"); },
                                                       [report = std::move(report)](commands::CommandCall& call,
                                                                                    std::optional<std::string> code) {
                                                         return set_language_command(call, code, report);
                                                       }));
}

}  // namespace desktop
