#pragma once
// The cloud credentials record: the device identifier the service knows
// this installation by, the session, the e-mail bound to the account and
// whether a silent anonymous sign-in is forbidden.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"
#include "cloud/cloud_session.hpp"

namespace cloud {

struct Credentials {
  std::string device_id;
  std::optional<CloudSession> session;  // none: signed out
  std::optional<std::string> email;
  // Set after a sign-out or a revoked session: only an e-mail sign-in may
  // sign in again.
  bool reauth_required = false;
  bool operator==(const Credentials&) const = default;
};

// A version-4 UUID in lower case: 8-4-4-4-12 hexadecimal digits, "4" first
// in the third group, one of "89ab" first in the fourth.
bool valid_device_id(std::string_view text);

// The identifier made of 16 random bytes, the version and variant bits set.
std::string device_id_from_bytes(std::array<std::uint8_t, 16> bytes);

// A stored record: an object by key or an array of the four values in
// order, other keys ignored; `device_id` is required and must be
// valid_device_id, a session must pass valid_session_token, `session` and
// `email` may be null or missing, `reauth_required` missing reads as
// false. A refusal names the member and never quotes its value.
base::Result<Credentials> read_credentials(const base::Json& value);

// Compact JSON with every key, in the order above, null where empty.
std::string credentials_json(const Credentials& credentials);

}  // namespace cloud
