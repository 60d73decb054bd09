#pragma once
// A page's cloud request made ready to send, before anything leaves the
// machine: its route found and its shape checked against the route's row
// (before the credentials are read), then its session chosen by the
// stored credentials and its body and headers built.
#include <optional>
#include <string_view>

#include "base/result.hpp"
#include "cloud/cloud_request.hpp"
#include "cloud/cloud_routes.hpp"
#include "cloud/cloud_session.hpp"
#include "cloud/credentials.hpp"
#include "cloud/outgoing_request.hpp"

namespace cloud {

struct PreparedRequest {
  RouteMatch match;
  Credentials stored;                   // as they stood when the request was made ready
  std::optional<CloudSession> session;  // the one it is signed with; none: unsigned
  OutgoingRequest out;
};

// The route of `request`, or "invalid_cloud_request" when no row allows
// its method, path, sessions, expected account, content type, metadata or
// If-Match. `host_only` is set only by the host's own typing report.
base::Result<RouteMatch> match_cloud_request(const CloudRequest& request, bool host_only);

// The request as it is sent with `stored`, or the error of the session
// rules ("cloud_signed_out", "no_session", "stale_cloud_session"), or
// "invalid_cloud_request" when its body or headers do not fit the row.
base::Result<PreparedRequest> prepare_cloud_request(const RouteMatch& match, const CloudRequest& request,
                                                    const Credentials& stored, std::string_view version);

}  // namespace cloud
