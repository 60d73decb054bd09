#pragma once
// What a request sends once its route allows it: the body, its content
// type and the extra headers, each checked against the route's rule.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/cloud_http.hpp"
#include "cloud/cloud_request.hpp"
#include "cloud/cloud_routes.hpp"

namespace cloud {

// What the device says of itself when it signs in.
inline constexpr const char* kCloudDeviceName = "Marevo for Linux";

// The most bytes of a work's image, sent or received.
inline constexpr std::size_t kMaxWorkBytes = 2 * 1024 * 1024;

struct OutgoingRequest {
  std::string body;
  std::optional<std::string> content_type;
  std::vector<CloudHeader> extra;  // If-Match first, then the work's headers
};

// The sessions, expected account, content type, metadata and If-Match the
// route allows.
bool request_shape_allowed(const RouteMatch& match, const CloudRequest& request);

// The body and headers, or none when the route refuses them. Sign-in
// bodies get the device's id, name and the version added.
std::optional<OutgoingRequest> outgoing_request(const RouteMatch& match, const CloudRequest& request,
                                                std::string_view device_id, std::string_view version);

}  // namespace cloud
