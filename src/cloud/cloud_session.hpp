#pragma once
// The signed-in session: who the account is, the bearer token the service
// knows it by and the key its requests are signed with. The token and the
// secret never leave the host: not to the pages, not to the error stream.
#include <string>

#include "base/json.hpp"
#include "base/result.hpp"

namespace cloud {

struct CloudSession {
  std::string account_id;
  std::string session_token;
  std::string session_secret;
  bool operator==(const CloudSession&) const = default;
};

inline constexpr std::size_t kMaxSessionTokenBytes = 512;

// A session fit to sign with: an account, a secret, and a token of at most
// 512 bytes that is base64-like text (letters, digits, "-", ".", "_", "~",
// "+", "/") followed by at most two "=".
bool valid_session_token(const CloudSession& session);

// The three texts by their keys ("accountId", "sessionToken",
// "sessionSecret"), or as an array in that order; other keys are ignored.
// Only the kinds are checked here. A refusal never quotes the values.
base::Result<CloudSession> read_cloud_session(const base::Json& value);

// The object form, keys in the order above.
base::Json cloud_session_json(const CloudSession& session);

}  // namespace cloud
