#pragma once
// The studio's three cloud commands.
#include "cloud/cloud_bridge.hpp"
#include "cloud/cloud_request.hpp"
#include "commands/dispatcher.hpp"

namespace cloud {

// Runs the page's request on the client's worker and answers `reply` with
// the CloudResponse or the error string: "cloud_disabled" without a
// client, "cloud_request_failed" when the worker cannot take it.
void run_cloud_request(CloudBridge& bridge, CloudRequest request, const shell::Reply& reply);

void register_cloud_commands(commands::CommandRegistry& registry);

}  // namespace cloud
