/*
 * Turns call text into JSON, and answers, event names and assets into the text and headers a
 * backend sends; nothing here keeps state.
 */
#include "shell/call_messages.hpp"

#include "base/strict_json.hpp"

namespace shell {

base::Result<base::Json> read_call_message(std::string_view text) {
  std::string error;
  std::optional<base::Json> message = base::parse_strict_json(text, &error);
  if (!message) return base::Result<base::Json>::failure("malformed command message: " + error);
  return std::move(*message);
}

std::string reply_envelope(bool ok, const base::Json& value) {
  base::Json answer = base::Json::object();
  answer["ok"] = ok;
  answer[ok ? "value" : "error"] = value;
  return base::compact_json(answer);
}

// The JSON writer does the quoting and escaping, so the result can stand in script source as a
// literal.
std::string event_name_json(std::string_view event) { return base::compact_json(base::Json(std::string(event))); }

Headers asset_headers(const AssetResponse& response) {
  Headers headers{{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}};
  // An empty policy adds no header at all.
  if (!response.content_security_policy.empty())
    headers.emplace_back("Content-Security-Policy", response.content_security_policy);
  return headers;
}

}  // namespace shell
