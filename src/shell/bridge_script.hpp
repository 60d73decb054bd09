#pragma once
#include <string>

namespace shell {

// The page half of the command bridge: puts the frozen global `native`
// ({invoke, listen, startDragging}) on the page. `transport` is a JS
// expression evaluating to a function that returns {send, onEvent}.
std::string make_bridge_script(const std::string& transport);

}  // namespace shell
