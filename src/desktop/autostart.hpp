#pragma once
// Starting at login: the autostart entry the session reads at login, and
// "autostart.json", which records that the user chose at all.
#include <cstdint>
#include <optional>
#include <string>

#include "shell/app.hpp"

namespace desktop {

// True when the autostart entry exists.
bool autostart_registered();
// Brings the entry in line with `enabled`; every failure is silent.
void sync_autostart_registry(bool enabled);
// Writes {"enabled": enabled} to "autostart.json"; failures are silent.
void save_autostart_pref(const shell::App& app, bool enabled);
// The program runs from a temporary, download or extraction folder.
bool is_temporary_location();

}  // namespace desktop
