#pragma once
// The routed commands, in the order the dispatcher compares names, with the
// windows granted each one and whether it runs as a task. The permission
// manifest, the capability grants and the dispatcher are all built from
// this one table.
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace commands {

enum class Windows { kMainOnly, kStudioOnly, kMainAndStudio };

struct CommandInfo {
  std::string_view name;
  Windows windows;
  bool async;
};

std::span<const CommandInfo> command_table();

// Row index of `name`, compared exactly; -1 when it is not a routed command.
int command_row(std::string_view name);

// Window label -> the commands the window may call: the routed commands
// the table grants it, in table order, then the shell's event commands, and
// for the studio the window drag.
std::map<std::string, std::vector<std::string>> window_grants();

// "allow-" / "deny-" + the name in kebab case.
std::string kebab_case(std::string_view snake);

}  // namespace commands
