#pragma once
// The language the host speaks: the user's stored choice, else the
// system's UI language, looked up again on every call.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"
#include "commands/dispatcher.hpp"
#include "desktop/state.hpp"
#include "shell/app.hpp"

namespace desktop {

inline constexpr std::string_view kLanguageFileName = "language.json";
inline constexpr const char* kUnsupportedLanguage = "unsupported_language";

// By index, in the fixed order the pages use too.
inline constexpr std::array<std::string_view, 6> kLanguageCodes{"en", "zh-CN", "zh-TW", "ja", "ko", "es"};

// Exactly one of the six codes (case-sensitive) → 0..5; anything else →
// kFollowSystemLanguage.
std::uint8_t parse_language_code(std::string_view text);

// The code of an index; "en" for one out of range.
std::string_view language_code(std::uint8_t index);

// A locale name ("zh_TW.UTF-8", "es_MX", "ja", "C") → 0..5.
std::uint8_t locale_language(std::string_view locale);

// The system's UI language from LANGUAGE (its first entry), LC_ALL,
// LC_MESSAGES or LANG, the first that is set.
std::uint8_t system_ui_language();

// The stored choice, else the system's.
std::uint8_t ui_language(State& state);

// "language.json" in the local application-data folder.
base::Result<std::filesystem::path> language_file_path(const shell::App& app);

// The stored choice a file's text holds: a JSON string with one of the six
// codes; null, a parse failure or any other value means none.
std::uint8_t language_pref_from_text(std::string_view text);

// At set-up: reads "language.json" into the language byte (at most 64 KiB,
// only a regular file, never blocking). A missing, malformed or unreadable
// file leaves no choice stored; only an unreadable one is reported, on
// standard error.
void load_language_pref(shell::App& app);

// [code, explicit]: the effective language and whether a choice is stored.
base::Json language_answer(State& state);

// How a failure that does not fail the command reaches the user.
using ReportFailure = std::function<void(shell::App&, std::string message)>;

// Stores a choice (kFollowSystemLanguage for none): "language.json" first,
// so a failed write changes nothing; then the byte, the tray in the new
// language, the tank state and "language-changed" to every window. A tray
// that cannot take its new menu is reported and does not undo the change.
// Answers the language answer.
base::Result<base::Json> set_language(shell::App& app, std::uint8_t choice, const ReportFailure& report);

// get_language and set_language; set_language reports through `report`.
void register_language_commands(commands::CommandRegistry& registry, ReportFailure report);

}  // namespace desktop
