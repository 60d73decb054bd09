#pragma once
#include <string>
#include <vector>

#include "shell/context.hpp"

namespace shell {

// The page half of the command bridge: puts the frozen global `native`
// ({invoke, listen, startDragging, settings}) on the page. `transport` is a
// JS expression evaluating to a function that returns {send, onEvent};
// `settings` become the frozen `native.settings`, every value a string.
std::string make_bridge_script(const std::string& transport, const std::vector<PageSetting>& settings);

}  // namespace shell
