#pragma once
// Every cloud request passes here: matched against the route table, its
// session, body and headers checked, sent signed with the stored session,
// the reply's snapshot verified and its sessions stored, and what goes
// back to the page stripped of every token and secret.
#include "base/result.hpp"
#include "cloud/cloud_client_state.hpp"
#include "cloud/cloud_request.hpp"

namespace cloud {

// What the device says of itself when it signs in.
inline constexpr const char* kCloudDeviceName = "Marevo for Linux";

// The reply, any status, or the error string. Holds the credentials lock
// for the whole request, so requests run one at a time. `host_only` is set
// only by the host's own typing report upload.
base::Result<CloudResponse> execute_cloud_request(CloudClient& client, const CloudRequest& request, bool host_only);

// The error data of a reply outside 2xx: {"code", "retryAfter",
// "minVersion"} from its body.
base::Json cloud_error_data(unsigned status, std::string_view body);

// `value` without any "sessionToken" or "sessionSecret" member, at any
// depth.
void strip_session_secrets(base::Json& value);

}  // namespace cloud
