/*
 * Reports a message and aborts, and gives uncaught exceptions the same ending.
 */
#include "base/fatal.hpp"

#include <cstdlib>
#include <exception>
#include <string>

#include "base/report.hpp"

namespace base {

void fatal(std::string_view message) {
  report_error(message);
  std::abort();
}

void install_fatal_handler() {
  std::set_terminate([] {
    std::string what = "internal fault";
    if (auto ex = std::current_exception()) {
      try {
        // Rethrowing gives access to the text; an exception not derived from std::exception leaves
        // just "internal fault".
        std::rethrow_exception(ex);
      } catch (const std::exception& e) {
        what += ": ";
        what += e.what();
      } catch (...) {
      }
    }
    fatal(what);
  });
}

}  // namespace base
