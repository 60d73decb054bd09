#include "cloud/cloud_routes.hpp"

#include <array>

#include "cloud/cloud_request.hpp"

namespace cloud {
namespace {

struct FixedRoute {
  std::string_view method;
  std::string_view path;
  CloudRoute route;
};

constexpr std::array<FixedRoute, 12> kFixedRoutes = {{
    {"POST", "/v2/auth/anonymous", CloudRoute::anonymous_sign_in},
    {"POST", "/v2/auth/email/send", CloudRoute::send_email_code},
    {"POST", "/v2/auth/email/verify", CloudRoute::verify_email_code},
    {"POST", "/v2/auth/logout", CloudRoute::sign_out},
    {"GET", "/v2/auth/devices", CloudRoute::device_list},
    {"GET", "/v2/state", CloudRoute::account_state},
    {"POST", "/v2/typing/report", CloudRoute::typing_report},
    {"POST", "/v2/brush/open", CloudRoute::open_brush_pack},
    {"POST", "/v2/brush/spend", CloudRoute::spend_ink},
    {"POST", "/v2/daily/claim", CloudRoute::daily_claim},
    {"GET", "/v2/works", CloudRoute::list_works},
    {"GET", "/v2/works?includeDeleted=1", CloudRoute::list_works},
}};

constexpr std::string_view kWorksPrefix = "/v2/works/";
constexpr std::string_view kBlobSuffix = "/blob";

using enum RouteSessions;
using enum RouteBody;

// In the order of CloudRoute.
constexpr std::array<RouteRule, 14> kRules = {{
    {none_only, sign_in_fields, true, true},           // anonymous sign-in
    {none_or_required, sign_in_fields, false, false},  // send e-mail code
    {none_or_required, sign_in_fields, true, true},    // verify e-mail code
    {required, absent, false, false},                  // sign out
    {required, absent, false, false},                  // device list
    {required_any, absent, false, true},               // account state
    {required, typed_fields, false, false},            // typing report
    {required, typed_fields, false, true},             // open brush pack
    {required, typed_fields, false, true},             // spend ink
    {required, typed_fields, false, true},             // daily claim
    {required, absent, false, false},                  // list works
    {required, png_bytes, false, false},               // upload work
    {required, absent, false, false},                  // delete work
    {required, absent, false, false},                  // work image
}};

}  // namespace

std::optional<RouteMatch> match_cloud_route(std::string_view method, std::string_view path, bool host_only) {
  for (const FixedRoute& fixed : kFixedRoutes) {
    if (fixed.method != method || fixed.path != path) continue;
    if (fixed.route == CloudRoute::typing_report && !host_only) return std::nullopt;
    return RouteMatch{fixed.route, {}};
  }
  if (!path.starts_with(kWorksPrefix)) return std::nullopt;
  std::string_view id = path.substr(kWorksPrefix.size());
  const bool blob = id.ends_with(kBlobSuffix);
  if (blob) id.remove_suffix(kBlobSuffix.size());
  if (!valid_identifier(id)) return std::nullopt;
  if (blob && method == "GET") return RouteMatch{CloudRoute::work_image, std::string(id)};
  if (!blob && method == "PUT") return RouteMatch{CloudRoute::upload_work, std::string(id)};
  if (!blob && method == "DELETE") return RouteMatch{CloudRoute::delete_work, std::string(id)};
  return std::nullopt;
}

const RouteRule& route_rule(CloudRoute route) { return kRules[static_cast<std::size_t>(route)]; }

}  // namespace cloud
