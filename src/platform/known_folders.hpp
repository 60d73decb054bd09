#pragma once
// The Windows known folders the host stores its files in, mapped onto the
// XDG folders. The Windows variables (LOCALAPPDATA, APPDATA, TEMP, TMP) are
// honoured first when set, so a test can point every folder somewhere of
// its own.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace platform {

// The variable's value; unset and empty are the same.
std::optional<std::string> environment_variable(const std::string& name);

// A reader of environment variables: environment_variable, or a test's.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// LOCALAPPDATA, else $XDG_DATA_HOME, else ~/.local/share, where ~ is HOME
// or, without it, the account's home folder.
base::Result<std::filesystem::path> local_app_data_root();
// APPDATA, else $XDG_CONFIG_HOME, else ~/.config (~ as above).
base::Result<std::filesystem::path> roaming_app_data_root();
// TEMP, else TMP, else $TMPDIR, else /tmp.
base::Result<std::filesystem::path> temp_dir();

// The application's own folders: the root joined with its identifier.
base::Result<std::filesystem::path> app_local_data_dir(std::string_view identifier);
base::Result<std::filesystem::path> app_roaming_data_dir(std::string_view identifier);

// The root the vault folder hangs from, read from the environment only, as
// the vault reads LOCALAPPDATA on Windows: LOCALAPPDATA, else the XDG local
// data folder from XDG_DATA_HOME or HOME. A process started with none of
// them has no vault folder (the vault then answers
// "vault_directory_unavailable") while its other folders still resolve.
std::optional<std::filesystem::path> vault_env_root();

// The roaming root read the same way, from the environment only: APPDATA,
// else XDG_CONFIG_HOME, else HOME joined with ".config"; none without them.
std::optional<std::filesystem::path> roaming_env_root();

}  // namespace platform
