#pragma once
// What a page learns of a reply outside 2xx: its code, when to try again
// and the version it asks for, read from whatever the body holds.
#include <string_view>

#include "base/json.hpp"

namespace cloud {

// {"code", "retryAfter", "minVersion"}: the code of the reply's `error`
// (a text, or its `code`) or the top-level `code` when it is 1-64 of
// a-z and "_", else "unauthorized" (401), "upgrade_required" (426) or
// "cloud_http_error"; `retryAfter` a non-negative integer and
// `minVersion` a text of at most 256 bytes, top level first, else null.
base::Json cloud_error_data(unsigned status, std::string_view body);

// The codes with which a 401 or 403 revokes the session it was sent with.
bool session_error_code(std::string_view code);

}  // namespace cloud
