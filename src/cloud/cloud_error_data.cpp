/*
 * Reduces an error reply to three fields a page can rely on. The body is parsed strictly, each
 * field is looked up in the top level and in `error`, and what is missing or out of bounds becomes
 * a fallback code or null.
 */
#include "cloud/cloud_error_data.hpp"

#include <array>
#include <cstdint>

#include "base/strict_json.hpp"
#include "cloud/cloud_errors.hpp"

namespace cloud {
namespace {

constexpr std::size_t kMaxErrorCodeBytes = 64;
constexpr std::size_t kMaxMinVersionBytes = 256;

// A whole number may be stored as signed or unsigned, so both are accepted; 30.0 is a float and is
// not.
bool non_negative_integer(const base::Json& value) {
  return value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
}

bool usable_code(const std::string& code) {
  if (code.empty() || code.size() > kMaxErrorCodeBytes) return false;
  for (char c : code) {
    if (!(c >= 'a' && c <= 'z') && c != '_') return false;
  }
  return true;
}

// Null for a missing key and for a value that is no object, so callers need not check the type
// first. The pointer reaches into `value`.
const base::Json* member(const base::Json& value, const char* key) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

}  // namespace

bool session_error_code(std::string_view code) {
  return code == "session_expired" || code == "session_revoked" || code == "invalid_session" ||
         code == kUnauthorizedCode;
}

base::Json cloud_error_data(unsigned status, std::string_view body) {
  // Stays null for an empty or unparsable body, and the lookups below then find nothing. They keep
  // pointers into it, so it must not change after this.
  base::Json reply = nullptr;
  if (!body.empty()) {
    if (auto parsed = base::parse_strict_json(body)) reply = std::move(*parsed);
  }
  const base::Json* error = member(reply, "error");
  const base::Json& source = error ? *error : reply;
  std::string code;
  if (source.is_string()) {
    code = source.get<std::string>();
  } else if (const base::Json* c = member(source, "code"); c && c->is_string()) {
    code = c->get<std::string>();
  } else if (const base::Json* top = member(reply, "code"); top && top->is_string()) {
    code = top->get<std::string>();
  }
  // An unusable `error` text goes straight to the status's code: {"error":"Bad","code":"quota"}
  // with 503 gives "cloud_http_error", as the top-level code was not looked at.
  if (!usable_code(code))
    code = status == 401 ? kUnauthorizedCode : status == 426 ? kUpgradeRequiredCode : kCloudHttpErrorCode;

  // Search order for both fields below. An unusable value does not end the search: a top-level
  // retryAfter of -1 still lets the one in `error` count.
  const std::array<const base::Json*, 2> holders = {&reply, error};
  base::Json retry_after = nullptr;
  for (const base::Json* holder : holders) {
    const base::Json* r = holder ? member(*holder, "retryAfter") : nullptr;
    if (r && non_negative_integer(*r)) {
      retry_after = *r;
      break;
    }
  }
  base::Json min_version = nullptr;
  for (const base::Json* holder : holders) {
    const base::Json* v = holder ? member(*holder, "minVersion") : nullptr;
    if (v && v->is_string() && v->get_ref<const std::string&>().size() <= kMaxMinVersionBytes) {
      min_version = *v;
      break;
    }
  }
  base::Json data = base::Json::object();
  data["code"] = code;
  data["retryAfter"] = retry_after;
  data["minVersion"] = min_version;
  return data;
}

}  // namespace cloud
