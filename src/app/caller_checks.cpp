/*
 * Compares a window's label with the labels a command accepts and answers with success or a fixed
 * error string. The match is exact, so a label differing only in case is refused.
 */
#include "app/caller_checks.hpp"

#include <string>

namespace app {

shell::Status require_window(std::string_view label, std::string_view expected, std::string_view error) {
  if (label == expected) return shell::Status::success();
  return shell::Status::failure(std::string(error));
}

shell::Status require_studio(std::string_view label) { return require_window(label, "studio", "studio_only"); }

shell::Status require_studio_or_main(std::string_view label) {
  if (label == "main" || label == "studio") return shell::Status::success();
  return shell::Status::failure("studio_or_main_only");
}

}  // namespace app
