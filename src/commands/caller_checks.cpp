/*
 * Compares the calling window's label with those a command accepts and answers success or that
 * check's error text; the match is exact, so "Studio" fails require_studio().
 */
#include "commands/caller_checks.hpp"

#include <string>

namespace commands {

base::Status require_window(std::string_view label, std::string_view expected, std::string_view error) {
  if (label == expected) return base::Status::success();
  return base::Status::failure(std::string(error));
}

base::Status require_studio(std::string_view label) { return require_window(label, "studio", "studio_only"); }

base::Status require_studio_or_main(std::string_view label) {
  if (label == "main" || label == "studio") return base::Status::success();
  return base::Status::failure("studio_or_main_only");
}

}  // namespace commands
