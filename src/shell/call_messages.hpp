#pragma once
// What a page's transport and the host send each other, the same for every
// backend: the call message read from its text, the answer envelope, and
// the headers of every asset response.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"
#include "shell/assets.hpp"

namespace shell {

// The text of one call message, read strictly (a repeated key or trailing
// data refuses it); fails with "malformed command message: " and the reason.
base::Result<base::Json> read_call_message(std::string_view text);

// The answer to a call as the transport reads it: {"ok":true,"value":…} or
// {"ok":false,"error":…}, as compact text.
std::string reply_envelope(bool ok, const base::Json& value);

// An event's name as the page's dispatch receives it: a JSON string.
std::string event_name_json(std::string_view event);

using Headers = std::vector<std::pair<std::string, std::string>>;

// The headers of an asset response besides its content type: never cached,
// never sniffed, and on pages the content security policy.
Headers asset_headers(const AssetResponse& response);

}  // namespace shell
