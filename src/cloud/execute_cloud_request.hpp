#pragma once
// Every cloud request passes here: matched against the route table, its
// session, body and headers checked, sent signed with the stored session,
// the reply's snapshot verified and its sessions stored, and what goes
// back to the page stripped of every token and secret.
#include "base/result.hpp"
#include "cloud/cloud_client.hpp"
#include "cloud/cloud_request.hpp"

namespace cloud {

// The reply, any status, or the error string: the request prepared
// (prepare_cloud_request.hpp), sent, and its reply read
// (read_cloud_reply.hpp), the credentials it leaves saved first. Holds
// the credentials lock for the whole request, so requests run one at a
// time. `host_only` is set only by the host's own typing report upload.
base::Result<CloudResponse> execute_cloud_request(CloudClient& client, const CloudRequest& request, bool host_only);

}  // namespace cloud
