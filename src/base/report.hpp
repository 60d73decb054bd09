#pragma once
// The host's diagnostic lines, written in one place.
#include <string_view>

namespace base {

// A failure no caller can be answered with: "Marevo: " and the message, on
// standard error.
void report_error(std::string_view message);

// The application could not be built: "Marevo startup: " and the reason.
void report_startup_failure(std::string_view reason);

}  // namespace base
