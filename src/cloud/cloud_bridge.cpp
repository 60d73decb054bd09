#include "cloud/cloud_bridge.hpp"

#include <string>
#include <utility>

#include "base/report.hpp"
#include "cloud/cloud_client.hpp"
#include "cloud/typing_report.hpp"

namespace cloud {

std::unique_ptr<CloudBridge> make_cloud_bridge(std::shared_ptr<CloudClient> client) {
  auto bridge = std::make_unique<CloudBridge>();
  bridge->client = std::move(client);
  return bridge;
}

void stop_cloud_client(CloudBridge& bridge, std::chrono::milliseconds bound) {
  if (!bridge.client) return;
  const std::string wait = std::to_string(bound.count()) + " ms";
  if (!bridge.client->worker.stop(bridge.client->config.stop, bound))
    base::report_error("the cloud request under way did not end within " + wait + "; exiting without it");
  // Its exchange gives up too, the stop being raised.
  if (!join_typing_report(*bridge.client, bound))
    base::report_error("the typing report under way did not end within " + wait + "; exiting without it");
}

bool cloud_available(const CloudBridge& bridge) { return bridge.client != nullptr; }

RhythmBlock* counted_rhythm(CloudBridge& bridge) { return cloud_available(bridge) ? &bridge.rhythm : nullptr; }

}  // namespace cloud
