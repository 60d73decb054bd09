#pragma once
// The Windows known folders the host stores its files in, mapped onto the
// XDG folders. The Windows variables (LOCALAPPDATA, APPDATA, TEMP, TMP) are
// honoured first when set, so a test can point every folder somewhere of
// its own.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shell/result.hpp"

namespace platform {

// The variable's value; unset and empty are the same.
std::optional<std::string> environment_variable(const std::string& name);

// LOCALAPPDATA, else $XDG_DATA_HOME, else ~/.local/share.
shell::Result<std::filesystem::path> local_app_data_root();
// APPDATA, else $XDG_CONFIG_HOME, else ~/.config.
shell::Result<std::filesystem::path> roaming_app_data_root();
// TEMP, else TMP, else $TMPDIR, else /tmp.
shell::Result<std::filesystem::path> temp_dir();

// The application's own folders: the root joined with its identifier.
shell::Result<std::filesystem::path> app_local_data_dir(std::string_view identifier);
shell::Result<std::filesystem::path> app_roaming_data_dir(std::string_view identifier);

// The root the vault folder hangs from. On Windows the program reads
// LOCALAPPDATA itself and has no vault folder when it is unset; Linux has no
// such variable by default, so here it is LOCALAPPDATA when set, else the
// same XDG local data folder as local_app_data_root, and nothing only when
// neither can be resolved (no HOME).
std::optional<std::filesystem::path> vault_env_root();

}  // namespace platform
