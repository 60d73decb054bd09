#pragma once
// The only requests the host sends to the cloud: each route is a method and
// a path matched whole (query included), the sessions it may be sent with,
// the body it carries, and what the host adds to it or expects back.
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
  none_only,         // unsigned, no expected account
  none_or_required,  // unsigned without an expected account, signed with one
  required,          // signed, with an expected account
  required_any,      // signed, the expected account optional
};

enum class RouteBody {
  absent,
  sign_in_fields,  // an object of exactly the listed text fields
  typed_fields,    // an object of exactly the listed typed fields
  png_bytes,       // an array of byte values
};

struct RouteRule {
  RouteSessions sessions;
  RouteBody body;
  bool adds_device_fields;
  bool snapshot_required;
};

struct RouteMatch {
  CloudRoute route;
  std::string work_id;  // the work routes only
};

// The route of `method` and `path`, or none. The typing report matches only
// when `host_only` is set; a work path's identifier must pass
// valid_identifier, PUT and DELETE take it bare and GET with "/blob".
std::optional<RouteMatch> match_cloud_route(std::string_view method, std::string_view path, bool host_only);

const RouteRule& route_rule(CloudRoute route);

}  // namespace cloud
