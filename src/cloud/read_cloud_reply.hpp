#pragma once
// What the page gets of the cloud's reply, shaped by the route's row:
// outside 2xx the status and the error data (a session the reply revokes
// dropped); a work's image as its bytes; any other reply read as JSON, its
// snapshot verified, a new session taken up, and every token and secret
// stripped from what goes back.
#include <optional>

#include "base/crypto_bytes.hpp"
#include "base/json.hpp"
#include "base/result.hpp"
#include "cloud/cloud_http.hpp"
#include "cloud/cloud_request.hpp"
#include "cloud/credentials.hpp"
#include "cloud/prepare_cloud_request.hpp"

namespace cloud {

struct ReadReply {
  base::Result<CloudResponse> answer;
  // The credentials the reply leaves behind, saved before the answer is
  // given; none: as they were.
  std::optional<Credentials> store;
};

ReadReply read_cloud_reply(const PreparedRequest& prepared, const base::Bytes32& snapshot_key, CloudHttpReply reply);

// `value` without any "sessionToken" or "sessionSecret" member, at any
// depth.
void strip_session_secrets(base::Json& value);

}  // namespace cloud
