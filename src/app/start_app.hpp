#pragma once
#include <string>
#include <vector>

namespace app {

// The program's entry: registers the managed states, builds the
// configuration, hands the dispatcher and the set-up callback to the shell
// and runs the event loop. Returns the loop's exit code.
int start_app(const std::vector<std::string>& args);

}  // namespace app
