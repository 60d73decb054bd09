#pragma once
// The one-time notice a restarted program shows in the tank window.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "commands/dispatcher.hpp"

namespace updater {

// Exactly "--after-update": a prefix or another case is not it.
bool is_after_update_arg(std::string_view arg);
bool has_after_update_arg(const std::vector<std::string>& args);

// The notice for the window `window`: the "updated" host text with the
// running version, once per process, to the tank window only, and only
// after an update; null otherwise.
base::Json take_update_notice(std::string_view window, bool after_update, std::atomic<bool>& notice_taken,
                              std::uint8_t language, std::string_view version);

void register_update_commands(commands::CommandRegistry& registry);

}  // namespace updater
