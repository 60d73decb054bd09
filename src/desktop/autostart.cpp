#include "desktop/autostart.hpp"

#include <cerrno>
#include <string>
#include <vector>

#include "base/ascii_text.hpp"
#include "base/json_record.hpp"
#include "base/strict_json.hpp"
#include "base/utf8.hpp"
#include "commands/caller_checks.hpp"
#include "platform/executable.hpp"
#include "platform/files.hpp"
#include "platform/known_folders.hpp"

namespace desktop {
namespace {

constexpr std::string_view kEntryGroup = "[Desktop Entry]";

// What the entry's command must read as for the program at `executable`.
std::string wanted_value(std::string_view executable) { return "\"" + std::string(executable) + "\""; }

// An entry is lines of text: a control character would end a line or
// break the file for the session's reader, and it is UTF-8 throughout.
bool fits_in_entry(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return base::is_valid_utf8(text);
}

// The command line's own quoting, then the key file's escaping of a
// backslash.
std::string exec_value(std::string_view executable) {
  std::string quoted = "\"";
  for (char c : executable) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '%') {
      quoted += "%%";
    } else {
      quoted += c;
    }
  }
  quoted += '"';
  std::string escaped;
  for (char c : quoted) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// The key file's escapes of a string value.
std::string unescape_string(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char next = value[++i];
    switch (next) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        out += '\\';
        out += next;
    }
  }
  return out;
}

// The command line's escapes: backslashed characters inside double quotes
// and doubled percent signs. The quotes themselves stay.
std::string unescape_command(std::string_view command) {
  std::string out;
  bool quoted = false;
  for (std::size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    const char next = i + 1 < command.size() ? command[i + 1] : '\0';
    if (quoted && c == '\\' && (next == '"' || next == '`' || next == '$' || next == '\\')) {
      out += next;
      ++i;
    } else if (c == '%' && next == '%') {
      out += '%';
      ++i;
    } else {
      if (c == '"') quoted = !quoted;
      out += c;
    }
  }
  return out;
}

// The Exec value of the entry group, none when the entry is hidden or
// has none.
std::optional<std::string> entry_command(std::string_view text) {
  std::optional<std::string> command;
  bool hidden = false;
  bool in_entry = false;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string_view line = base::trim(text.substr(start, end == std::string_view::npos ? end : end - start));
    start = end == std::string_view::npos ? text.size() : end + 1;
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      in_entry = line == kEntryGroup;
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!in_entry || equals == std::string_view::npos) continue;
    const std::string_view key = base::trim(line.substr(0, equals));
    const std::string_view value = base::trim(line.substr(equals + 1));
    if (key == "Exec") command = unescape_command(unescape_string(value));
    if (key == "Hidden") hidden = value == "true";
  }
  if (hidden) return std::nullopt;
  return command;
}

bool is_extraction_folder(std::string_view component) {
  return (component.starts_with("7z") && component.ends_with(".tmp")) || component.starts_with("rar$") ||
         component.starts_with("wzunzip");
}

// Either separator: the rules read the same for a path written with "\".
bool is_path_separator(char c) { return c == '/' || c == '\\'; }

// The long-path form of a path names the same file.
constexpr std::string_view kLongPathPrefix = R"(\\?\)";

bool is_temporary_component(std::string_view component) {
  return component == "downloads" || component == "下载" || component == "下載" || is_extraction_folder(component);
}

// The folders temporary files go to, as the system names them.
std::vector<std::string> temporary_folders() {
  std::vector<std::string> folders;
  for (const char* name : {"TEMP", "TMP"})
    if (auto value = platform::environment_variable(name)) folders.push_back(*value);
  if (folders.empty()) folders.push_back(platform::environment_variable("TMPDIR").value_or("/tmp"));
  return folders;
}

// Whether what is at the entry's name starts something at login: read as
// the session reads it, through a link, an entry with a command that is
// not hidden, whatever its size (one too long for us to read as an entry
// is still read whole by the session). The tray shows it, and switching
// off removes it; a link is removed as a link, what it leads to is left.
bool starts_at_login(const std::filesystem::path& path) {
  int error_number = 0;
  auto text = platform::read_file_limited(path, kMaxAutostartFileBytes, {.error_number = &error_number});
  if (!text) return error_number == EFBIG;
  return text->has_value() && entry_command(**text).has_value();
}

}  // namespace

base::Result<AutostartPref> parse_autostart_pref(std::string_view text) {
  using PrefResult = base::Result<AutostartPref>;
  std::string reason;
  auto parsed = base::parse_strict_json(text, &reason);
  if (!parsed) return PrefResult::failure(reason);
  auto record = base::JsonRecord::open(*parsed, 1);
  if (!record) return PrefResult::failure(record.error());
  AutostartPref pref;
  record->required(0, "enabled", base::read_boolean, pref.enabled);
  return base::finish_record(*record, pref);
}

std::string autostart_pref_text(const AutostartPref& pref) {
  return pref.enabled ? R"({"enabled":true})" : R"({"enabled":false})";
}

base::Result<std::filesystem::path> autostart_entry_path() {
  auto root = platform::roaming_app_data_root();
  if (!root) return root;
  return root.value() / "autostart" / kAutostartEntryName;
}

std::optional<std::string> autostart_entry_text(std::string_view executable) {
  if (!fits_in_entry(executable)) return std::nullopt;
  return std::string(kEntryGroup) + "\nType=Application\nName=Marevo\nExec=" + exec_value(executable) + "\n";
}

std::optional<std::string> read_autostart_value() {
  auto path = autostart_entry_path();
  if (!path) return std::nullopt;
  auto text = platform::read_file_limited(path.value(), kMaxAutostartFileBytes);
  if (!text || !text->has_value()) return std::nullopt;
  return entry_command(**text);
}

bool autostart_registered() {
  auto path = autostart_entry_path();
  return path && starts_at_login(path.value());
}

void sync_autostart_registry(bool enabled) {
  auto executable = platform::executable_path();
  if (!executable) return;
  auto path = autostart_entry_path();
  if (!path) return;
  const std::string program = executable->string();
  if (enabled) {
    const std::optional<std::string> entry = autostart_entry_text(program);
    if (!entry) return;
    if (read_autostart_value() == wanted_value(program)) return;
    (void)platform::write_file_atomically(path.value(), *entry, platform::LinkPolicy::never_follow);
    return;
  }
  if (starts_at_login(path.value())) (void)platform::remove_file(path.value());
}

base::Result<std::filesystem::path> autostart_file_path(const shell::App& app) {
  auto folder = app.local_data_dir();
  if (!folder) return folder;
  return folder.value() / kAutostartFileName;
}

std::uint8_t load_autostart_pref(const shell::App& app) {
  auto path = autostart_file_path(app);
  if (!path) return kAutostartUnchosen;
  // A link at the name is the user's own doing and is followed.
  auto text = platform::read_file_limited(path.value(), kMaxAutostartFileBytes);
  if (!text || !text->has_value()) return kAutostartUnchosen;
  auto pref = parse_autostart_pref(**text);
  if (!pref) return kAutostartUnchosen;
  return pref->enabled ? kAutostartOn : kAutostartOff;
}

void save_autostart_pref(const shell::App& app, bool enabled) {
  auto path = autostart_file_path(app);
  if (!path) return;
  (void)platform::write_file_atomically(path.value(), autostart_pref_text(AutostartPref{enabled}),
                                        platform::LinkPolicy::follow_to_own_file);
}

std::string normalize_path_text(std::string_view path) {
  if (path.starts_with(kLongPathPrefix)) path.remove_prefix(kLongPathPrefix.size());
  while (!path.empty() && is_path_separator(path.back())) path.remove_suffix(1);
  std::string out(path);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool is_temporary_location(std::string_view program_path, std::span<const std::string> temporary_folders) {
  const std::string program = normalize_path_text(program_path);
  for (const std::string& folder : temporary_folders) {
    const std::string dir = normalize_path_text(folder);
    if (dir.empty()) continue;
    if (program == dir || (program.starts_with(dir) && is_path_separator(program[dir.size()]))) return true;
  }

  std::size_t start = 0;
  while (start <= program.size()) {
    const std::size_t separator = program.find_first_of("/\\", start);
    const std::string_view component =
        std::string_view(program).substr(start, separator == std::string::npos ? std::string::npos : separator - start);
    if (is_temporary_component(component)) return true;
    if (separator == std::string::npos) break;
    start = separator + 1;
  }
  return false;
}

bool is_temporary_location() {
  auto executable = platform::executable_path();
  if (!executable) return false;
  return is_temporary_location(executable->string(), temporary_folders());
}

void register_autostart_commands(commands::CommandRegistry& registry) {
  registry.add("onboarding_autostart", [](commands::CommandCall& call) -> base::Result<base::Json> {
    if (base::Status studio = commands::require_studio(call.window); !studio)
      return base::Result<base::Json>::failure(studio.error());
    return base::Json::array({load_autostart_pref(call.app) == kAutostartUnchosen, is_temporary_location()});
  });
}

}  // namespace desktop
