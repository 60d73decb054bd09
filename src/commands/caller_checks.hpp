#pragma once
// Checks a command makes on the calling window's label after its arguments
// were read. Labels are compared byte for byte.
#include <string_view>

#include "base/result.hpp"

namespace commands {

// Fails with `error` unless `label` is `expected`.
base::Status require_window(std::string_view label, std::string_view expected, std::string_view error);

// "studio" only: "studio_only".
base::Status require_studio(std::string_view label);

// "main" or "studio": "studio_or_main_only".
base::Status require_studio_or_main(std::string_view label);

}  // namespace commands
