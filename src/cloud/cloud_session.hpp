#pragma once
// The signed-in session, as the credentials keep it and as sign-in replies
// bring it. Its token and secret never leave the host and are never logged.
#include <string>

namespace cloud {

struct CloudSession {
  std::string account_id;      // "accountId"
  std::string session_token;   // "sessionToken": the bearer token
  std::string session_secret;  // "sessionSecret": the signing key
  bool operator==(const CloudSession&) const = default;
};

// A non-empty account and secret, and a token of at most 512 bytes made of
// letters, digits and "-._~+/", followed by at most two "=" (and not only
// of them).
bool valid_session_token(const CloudSession& session);

}  // namespace cloud
