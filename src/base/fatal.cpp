#include "base/fatal.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace base {

void fatal(std::string_view message) {
  std::fprintf(stderr, "Marevo: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

void install_fatal_handler() {
  std::set_terminate([] {
    std::string what = "internal fault";
    if (auto ex = std::current_exception()) {
      try {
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
