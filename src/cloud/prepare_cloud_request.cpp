/*
 * Readies a request in two calls: match_cloud_request finds the route without credentials, and
 * prepare_cloud_request applies the session rules to that match before building the body. The
 * second relies on the first having checked the request's shape. Session errors therefore win over
 * a body that does not fit.
 */
#include "cloud/prepare_cloud_request.hpp"

#include "cloud/cloud_errors.hpp"

namespace cloud {

base::Result<RouteMatch> match_cloud_request(const CloudRequest& request, bool host_only) {
  std::optional<RouteMatch> match = match_cloud_route(request.method, request.path, host_only);
  if (!match || !request_shape_allowed(*match, request)) return base::Result<RouteMatch>::failure(kInvalidCloudRequest);
  return std::move(*match);
}

base::Result<PreparedRequest> prepare_cloud_request(const RouteMatch& match, const CloudRequest& request,
                                                    const Credentials& stored, std::string_view version) {
  using Answer = base::Result<PreparedRequest>;
  // A route sent only signed out is refused while a session is stored or
  // owed to a new sign-in.
  if (route_row(match.route).sessions == RouteSessions::none_only && (stored.session || stored.reauth_required))
    return Answer::failure(kCloudSignedOut);
  const bool signed_request = request.session == SessionRequirement::required;
  // With nothing stored, the error tells a session that was lost and is owed a new sign-in from
  // one that never was.
  if (signed_request && !stored.session) return Answer::failure(stored.reauth_required ? kCloudSignedOut : kNoSession);
  // The test for a stored session must come first, since the comparison reads through it.
  if (request.expected_account_id && (!stored.session || *request.expected_account_id != stored.session->account_id))
    return Answer::failure(kStaleCloudSession);

  std::optional<OutgoingRequest> out = outgoing_request(match, request, stored.device_id, version);
  if (!out) return Answer::failure(kInvalidCloudRequest);
  // The credentials are copied in, so the reply is read against the same ones the request was made
  // with.
  return PreparedRequest{match, stored, signed_request ? stored.session : std::nullopt, std::move(*out)};
}

}  // namespace cloud
