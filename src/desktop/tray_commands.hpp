#pragma once
// The fish count the tray's tooltip shows, told by the tank window.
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
// another caller fails with "invalid_fish_count". The count is kept only
// once the tooltip shows it.
base::Status set_tray_fish_count(shell::App& app, std::string_view caller, std::uint8_t count);

void register_tray_commands(commands::CommandRegistry& registry);

}  // namespace desktop
