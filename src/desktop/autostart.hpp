#pragma once
// Starting at login: the autostart entry the session reads at login, and
// "autostart.json", which records that the user chose at all.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "commands/dispatcher.hpp"
#include "shell/app.hpp"

namespace desktop {

inline constexpr std::string_view kAutostartFileName = "autostart.json";
inline constexpr std::string_view kAutostartEntryName = "Marevo.desktop";
// Larger entries and preference files are unreadable.
inline constexpr std::size_t kMaxAutostartFileBytes = 64 * 1024;

// The choice as read from "autostart.json".
inline constexpr std::uint8_t kAutostartOff = 0;
inline constexpr std::uint8_t kAutostartOn = 1;
inline constexpr std::uint8_t kAutostartUnchosen = 2;

// {"enabled": bool}, the content of "autostart.json" and of
// "wallpaper-pref.json".
struct AutostartPref {
  bool enabled = false;
};

// The object form, or the one-element array form; other keys are skipped.
// A missing or duplicated "enabled", another type or trailing data refuse.
base::Result<AutostartPref> parse_autostart_pref(std::string_view text);
// Compact: {"enabled":true}.
std::string autostart_pref_text(const AutostartPref& pref);

// "autostart/Marevo.desktop" in the roaming application-data root.
base::Result<std::filesystem::path> autostart_entry_path();

// The entry's bytes for an executable; none for a path the entry cannot
// hold as one line of text (a control character, not UTF-8).
std::optional<std::string> autostart_entry_text(std::string_view executable);

// The command the entry starts, its escapes undone: a double quote, the
// path, a double quote when we wrote it. None when there is no entry, it
// is hidden, has no command, or cannot be read (at most
// kMaxAutostartFileBytes, only a regular file, never blocking).
std::optional<std::string> read_autostart_value();

// True when what is at the entry's name starts something at login, read
// as the session reads it: through a link, whatever its size.
bool autostart_registered();
// Brings the entry in line with `enabled`; every failure is silent.
// Switching off removes exactly what autostart_registered sees (a link as
// a link, never what it leads to); switching on never writes through a
// link.
void sync_autostart_registry(bool enabled);

// "autostart.json" in the local application-data folder.
base::Result<std::filesystem::path> autostart_file_path(const shell::App& app);
// kAutostartOff, kAutostartOn, or kAutostartUnchosen when there is no
// readable record.
std::uint8_t load_autostart_pref(const shell::App& app);
// Writes {"enabled": enabled} to "autostart.json"; failures are silent.
void save_autostart_pref(const shell::App& app, bool enabled);

// Lower case, without a leading "\\?\" or trailing separators ("/" or
// "\"), so folders compare as text.
std::string normalize_path_text(std::string_view path);
// The program at `program_path` is in one of `temporary_folders` or in a
// download or extraction folder; paths may use either separator.
bool is_temporary_location(std::string_view program_path, std::span<const std::string> temporary_folders);
// The running program runs from such a folder (the system's temporary
// folders: TEMP and TMP, else TMPDIR or /tmp).
bool is_temporary_location();

// onboarding_autostart.
void register_autostart_commands(commands::CommandRegistry& registry);

}  // namespace desktop
