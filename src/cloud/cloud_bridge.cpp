#include "cloud/cloud_bridge.hpp"

#include <utility>

#include "cloud/cloud_client.hpp"
#include "cloud/typing_report.hpp"

namespace cloud {

std::unique_ptr<CloudBridge> make_cloud_bridge(std::shared_ptr<CloudClient> client) {
  auto bridge = std::make_unique<CloudBridge>();
  bridge->client = std::move(client);
  return bridge;
}

void stop_cloud_client(CloudBridge& bridge) {
  if (!bridge.client) return;
  bridge.client->worker.stop(bridge.client->config.stop);
  // Its exchange gives up too, the stop being raised.
  join_typing_report(*bridge.client);
}

bool cloud_available(const CloudBridge& bridge) { return bridge.client != nullptr; }

RhythmBlock* counted_rhythm(CloudBridge& bridge) { return cloud_available(bridge) ? &bridge.rhythm : nullptr; }

}  // namespace cloud
