#include "platform/known_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform {

namespace {

using Path = std::filesystem::path;
using PathResult = base::Result<Path>;

// The XDG rules ignore a relative value, as if it were unset.
std::optional<Path> absolute_variable(const std::string& name) {
  auto value = environment_variable(name);
  if (!value) return std::nullopt;
  Path path(*value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

// The Windows variable first, then the XDG variable, then HOME joined with
// the XDG default.
std::optional<Path> root_from_environment(const char* windows_name, const char* xdg_name, const Path& under_home) {
  if (auto value = environment_variable(windows_name)) return Path(*value);
  if (auto xdg = absolute_variable(xdg_name)) return *xdg;
  if (auto home = absolute_variable("HOME")) return *home / under_home;
  return std::nullopt;
}

// Windows answers its known folders from the account, not from the
// environment; the account's home in the user database is the same kind of
// answer here, for a process started without HOME.
std::optional<Path> account_home() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
    return std::nullopt;
  if (found->pw_dir == nullptr) return std::nullopt;
  Path home(found->pw_dir);
  if (!home.is_absolute()) return std::nullopt;
  return home;
}

PathResult resolve_root(const char* windows_name, const char* xdg_name, const Path& under_home, const char* what) {
  if (auto root = root_from_environment(windows_name, xdg_name, under_home)) return *root;
  if (auto home = account_home()) return *home / under_home;
  return PathResult::failure(std::string("cannot resolve the ") + what + " folder: " + windows_name + ", " + xdg_name +
                             " and HOME are not set and the account has no home folder");
}

PathResult joined(PathResult root, std::string_view identifier) {
  if (!root) return root;
  return root.value() / Path(identifier);
}

}  // namespace

std::optional<std::string> environment_variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

PathResult local_app_data_root() {
  return resolve_root("LOCALAPPDATA", "XDG_DATA_HOME", Path(".local") / "share", "local application-data");
}

PathResult roaming_app_data_root() {
  return resolve_root("APPDATA", "XDG_CONFIG_HOME", Path(".config"), "roaming application-data");
}

PathResult temp_dir() {
  for (const char* name : {"TEMP", "TMP"}) {
    if (auto value = environment_variable(name)) return Path(*value);
  }
  if (auto tmpdir = absolute_variable("TMPDIR")) return *tmpdir;
  return Path("/tmp");
}

PathResult app_local_data_dir(std::string_view identifier) { return joined(local_app_data_root(), identifier); }

PathResult app_roaming_data_dir(std::string_view identifier) { return joined(roaming_app_data_root(), identifier); }

std::optional<Path> vault_env_root() {
  return root_from_environment("LOCALAPPDATA", "XDG_DATA_HOME", Path(".local") / "share");
}

std::optional<Path> roaming_env_root() { return root_from_environment("APPDATA", "XDG_CONFIG_HOME", Path(".config")); }

}  // namespace platform
