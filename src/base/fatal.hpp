#pragma once
// Internal faults end the process at once with a message, so no lock is
// ever left behind by a holder that failed half-way.
#include <string_view>

namespace base {

[[noreturn]] void fatal(std::string_view message);

// Routes std::terminate (uncaught exceptions) through `fatal`.
void install_fatal_handler();

}  // namespace base
