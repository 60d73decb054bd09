/*
 * Decides which pairs of method and path are let through and supplies the rules for each.
 * match_cloud_route walks the table, compares the method, and has path_match compare the whole
 * path and cut out the work's id; the first row that fits settles the answer. The route it returns
 * then serves route_row as the index of that row, so the order of the table matters. The table is
 * constant, and no other state is shared.
 */
#include "cloud/cloud_routes.hpp"

#include "cloud/cloud_request.hpp"

namespace cloud {
namespace {

using enum CloudRoute;
using enum RouteSessions;
using enum RouteBody;
using enum FieldKind;
using enum RouteReply;

// In the order of CloudRoute.
constexpr std::array<CloudRouteRow, 14> kRoutes = {{
    {.route = anonymous_sign_in,
     .method = "POST",
     .path = "/v2/auth/anonymous",
     .sessions = none_only,
     .body = json_fields,
     .adds_device_fields = true,
     .snapshot_required = true,
     .reply = signed_in},
    {.route = send_email_code,
     .method = "POST",
     .path = "/v2/auth/email/send",
     .sessions = none_or_required,
     .body = json_fields,
     .fields = {{{"email", text}}},
     .reply = nothing},
    {.route = verify_email_code,
     .method = "POST",
     .path = "/v2/auth/email/verify",
     .sessions = none_or_required,
     .body = json_fields,
     .fields = {{{"email", text}, {"code", text}}},
     .adds_device_fields = true,
     .snapshot_required = true,
     .reply = signed_in},
    {.route = sign_out, .method = "POST", .path = "/v2/auth/logout", .reply = signed_out},
    {.route = device_list, .method = "GET", .path = "/v2/auth/devices"},
    {.route = account_state,
     .method = "GET",
     .path = "/v2/state",
     .sessions = required_any,
     .snapshot_required = true,
     .reply = stored_account},
    {.route = typing_report,
     .method = "POST",
     .path = "/v2/typing/report",
     .host_only = true,
     .body = json_fields,
     .fields = {{{"requestId", identifier}, {"keys", count}, {"rhythm", object}}}},
    {.route = open_brush_pack,
     .method = "POST",
     .path = "/v2/brush/open",
     .body = json_fields,
     .fields = {{{"requestId", identifier}, {"starter", flag}}},
     .snapshot_required = true},
    {.route = spend_ink,
     .method = "POST",
     .path = "/v2/brush/spend",
     .body = json_fields,
     .fields = {{{"requestId", identifier}, {"workId", identifier}, {"spent", object}}},
     .snapshot_required = true},
    {.route = daily_claim,
     .method = "POST",
     .path = "/v2/daily/claim",
     .body = json_fields,
     .fields = {{{"requestId", identifier}}},
     .snapshot_required = true},
    {.route = list_works, .method = "GET", .path = "/v2/works", .optional_query = "?includeDeleted=1"},
    {.route = upload_work, .method = "PUT", .path = "/v2/works/{id}", .body = png_bytes, .takes_if_match = true},
    {.route = delete_work, .method = "DELETE", .path = "/v2/works/{id}", .takes_if_match = true},
    {.route = work_image, .method = "GET", .path = "/v2/works/{id}/blob", .reply = image_bytes},
}};

// Compares each row's route number with its position. With upload_work (11) and delete_work (12)
// swapped, position 11 would hold 12 and the build would stop.
constexpr bool rows_in_route_order() {
  for (std::size_t i = 0; i < kRoutes.size(); ++i) {
    if (static_cast<std::size_t>(kRoutes[i].route) != i) return false;
  }
  return true;
}
static_assert(rows_in_route_order(), "route_row looks a row up by its route");

constexpr std::string_view kWorkId = "{id}";

// The work's identifier of a "{id}" path, "" when the row has none, or
// none when `path` is not the row's.
std::optional<std::string_view> path_match(const CloudRouteRow& row, std::string_view path) {
  const std::size_t hole = row.path.find(kWorkId);
  if (hole == std::string_view::npos) {
    // An empty view is a match without an id, which differs from no value, a path that does not
    // fit.
    if (path == row.path) return std::string_view();
    // starts_with comes before substr, so the cut never begins past the end of the path.
    // "/v2/works?includeDeleted=1" fits; another value, or "?" alone, does not.
    const bool with_query =
        !row.optional_query.empty() && path.starts_with(row.path) && path.substr(row.path.size()) == row.optional_query;
    return with_query ? std::optional(std::string_view()) : std::nullopt;
  }
  const std::string_view before = row.path.substr(0, hole);
  const std::string_view after = row.path.substr(hole + kWorkId.size());
  // The length test keeps prefix and suffix from sharing characters: "/v2/works/blob" has 14,
  // starts with "/v2/works/" and ends with "/blob", but those two need 15. Without it the id's
  // length would wrap below zero and "blob" would pass as an id.
  if (path.size() < before.size() + after.size() || !path.starts_with(before) || !path.ends_with(after))
    return std::nullopt;
  const std::string_view id = path.substr(before.size(), path.size() - before.size() - after.size());
  if (!valid_identifier(id)) return std::nullopt;
  return id;
}

}  // namespace

std::optional<RouteMatch> match_cloud_route(std::string_view method, std::string_view path, bool host_only) {
  for (const CloudRouteRow& row : kRoutes) {
    if (row.method != method) continue;
    const std::optional<std::string_view> id = path_match(row, path);
    if (!id) continue;
    // A caller without the flag gets the same answer as for an unknown path.
    if (row.host_only && !host_only) return std::nullopt;
    // The id is copied out, since the view points into the caller's path.
    return RouteMatch{row.route, std::string(*id)};
  }
  return std::nullopt;
}

const CloudRouteRow& route_row(CloudRoute route) { return kRoutes[static_cast<std::size_t>(route)]; }

}  // namespace cloud
