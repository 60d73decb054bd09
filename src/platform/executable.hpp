#pragma once
// The running program's own file.
#include <filesystem>
#include <optional>

#include "base/result.hpp"

namespace platform {

// The path of the executable this process runs, or the system's error text.
base::Result<std::filesystem::path> executable_path();

// Makes executable_path answer `path` (none: the real file again), so a
// test can pretend the program lives anywhere.
void set_executable_path_for_tests(std::optional<std::filesystem::path> path);

}  // namespace platform
