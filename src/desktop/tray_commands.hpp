#pragma once
// The commands that stand in for tray actions: the fish count the tray's
// tooltip shows, and quitting.
#include <cstdint>
#include <string_view>

#include "base/result.hpp"
#include "commands/dispatcher.hpp"
#include "shell/app.hpp"

namespace desktop {

inline constexpr const char* kInvalidFishCount = "invalid_fish_count";
// The most fish a tank holds (the giant tank's capacity).
inline constexpr std::uint8_t kMaxTrayFishCount = 50;

// The tank window tells the tray how many fish swim; a larger count or
// another caller fails with "invalid_fish_count".
base::Status set_tray_fish_count(shell::App& app, std::string_view caller, std::uint8_t count);

// Takes the tank out of the desktop layer, then asks the shell to exit with
// code 0 once the current call has been answered.
base::Status quit_app(shell::App& app);

void register_tray_commands(commands::CommandRegistry& registry);

}  // namespace desktop
