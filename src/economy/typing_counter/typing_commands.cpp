#include "economy/typing_counter/typing_commands.hpp"

#include "cloud/cloud_bridge.hpp"

namespace typing_counter {
namespace {

base::Result<base::Json> take_rhythm_batch(commands::CommandCall& call) {
  cloud::CloudBridge& bridge = call.app.state<cloud::CloudBridge>();
  if (!cloud::cloud_available(bridge)) return base::Json(nullptr);
  return cloud::rhythm_batch_json(cloud::drain_rhythm_batch(bridge.rhythm));
}

}  // namespace

void register_typing_commands(commands::CommandRegistry& registry) {
  registry.add("take_rhythm_batch", take_rhythm_batch);
}

}  // namespace typing_counter
