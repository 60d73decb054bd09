#pragma once
// The only requests the host sends to the cloud, one row each: the method
// and the path matched whole (query included), the sessions the route may
// be sent with, the body it carries, what the host adds to it, and how its
// reply is handed back.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cloud {

enum class CloudRoute {
  anonymous_sign_in,
  send_email_code,
  verify_email_code,
  sign_out,
  device_list,
  account_state,
  typing_report,  // the host's own upload only
  open_brush_pack,
  spend_ink,
  daily_claim,
  list_works,
  upload_work,
  delete_work,
  work_image,
};

enum class RouteSessions {
  none_only,         // unsigned, no expected account, and only with no session stored or owed
  none_or_required,  // unsigned without an expected account, signed with one
  required,          // signed, with an expected account
  required_any,      // signed, the expected account optional
};

enum class RouteBody {
  absent,
  json_fields,  // an object of exactly the row's fields (absent counts as {})
  png_bytes,    // an array of byte values, with the work's metadata and content type
};

enum class FieldKind {
  text,        // 1 to 320 bytes
  identifier,  // what valid_identifier accepts
  count,       // a non-negative integer
  flag,        // true or false
  object,      // any object
};

struct BodyField {
  std::string_view name{};  // "": no field
  FieldKind kind = FieldKind::text;
};

inline constexpr std::size_t kMaxBodyFields = 3;
using BodyFields = std::array<BodyField, kMaxBodyFields>;

// What a 2xx reply becomes for the page.
enum class RouteReply {
  json,            // the reply as it is
  nothing,         // null
  image_bytes,     // the reply's bytes as an array of byte values
  signed_in,       // {accountId, email, snapshot} of the new session, which is stored
  signed_out,      // null; the session is dropped
  stored_account,  // {accountId, email, snapshot} of the stored session
};

struct CloudRouteRow {
  CloudRoute route = CloudRoute::anonymous_sign_in;
  std::string_view method{};
  // "{id}" stands for a work's identifier.
  std::string_view path{};
  // A query the path may also carry, matched whole ("": none).
  std::string_view optional_query{};
  bool host_only = false;
  RouteSessions sessions = RouteSessions::required;
  RouteBody body = RouteBody::absent;
  BodyFields fields{};
  // The device's id, name and the version added to the body.
  bool adds_device_fields = false;
  bool takes_if_match = false;
  bool snapshot_required = false;
  RouteReply reply = RouteReply::json;
};

struct RouteMatch {
  CloudRoute route;
  std::string work_id;  // the work routes only
};

// The route of `method` and `path`, or none. The typing report matches only
// when `host_only` is set; a work path's identifier must pass
// valid_identifier.
std::optional<RouteMatch> match_cloud_route(std::string_view method, std::string_view path, bool host_only);

const CloudRouteRow& route_row(CloudRoute route);

}  // namespace cloud
