/*
 * Builds the cloud bridge, stops its client's work at exit, and hands out the rhythm block only
 * while a client is held.
 */
#include "cloud/cloud_bridge.hpp"

#include <string>
#include <utility>

#include "cloud/cloud_client.hpp"
#include "cloud/typing_report.hpp"
#include "platform/stoppable_thread.hpp"

namespace cloud {

std::unique_ptr<CloudBridge> make_cloud_bridge(std::shared_ptr<CloudClient> client) {
  auto bridge = std::make_unique<CloudBridge>();
  bridge->client = std::move(client);
  return bridge;
}

// The two waits run one after the other, each with its own `bound`, so the call can take about
// twice that. The second runs even when the first timed out.
void stop_cloud_client(CloudBridge& bridge, std::chrono::milliseconds bound) {
  if (!bridge.client) return;
  if (!bridge.client->worker.stop(bridge.client->config.stop, bound))
    platform::say_exiting_without("cloud request under way", bound);
  // Its exchange gives up too, the stop being raised.
  if (!join_typing_report(*bridge.client, bound)) platform::say_exiting_without("typing report under way", bound);
}

bool cloud_available(const CloudBridge& bridge) { return bridge.client != nullptr; }

// The bridge keeps ownership: the pointer is good only as long as the bridge holds its block. A
// thread that may outlive the bridge needs the shared form.
RhythmBlock* counted_rhythm(CloudBridge& bridge) { return shared_counted_rhythm(bridge).get(); }

std::shared_ptr<RhythmBlock> shared_counted_rhythm(CloudBridge& bridge) {
  return cloud_available(bridge) ? bridge.rhythm : nullptr;
}

}  // namespace cloud
