#pragma once
// Opening a web page in the user's own browser.
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace platform {

// What a failure to start the opener begins with; the system's error
// number follows.
inline constexpr std::string_view kOpenUrlFailed = "shell_execute_failed:";

// Hands `url` to the desktop's opener as its one argument, with no shell in
// between, and returns without waiting for it. The caller decides which
// URLs may be opened.
base::Status open_url(const std::string& url);

}  // namespace platform
