#include "cloud/cloud_bridge.hpp"

#include <algorithm>
#include <cmath>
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

RhythmBatch drain_rhythm_batch(RhythmBlock& block) {
  RhythmStats taken;
  {
    auto stats = block.lock();
    taken = std::exchange(*stats, RhythmStats{});
  }
  RhythmBatch batch;
  batch.count = taken.count;
  batch.span_ms = taken.span_ms;
  batch.min_gap_ms = taken.min_gap_ms;
  batch.mean_gap_ms = taken.mean_gap_ms;
  batch.stddev_gap_ms =
      taken.count >= 2 ? std::sqrt(std::max(taken.m2, 0.0) / static_cast<double>(taken.count - 1)) : 0.0;
  batch.buckets = taken.buckets;
  batch.injected_rejected = taken.injected_rejected;
  return batch;
}

base::Json rhythm_batch_json(const RhythmBatch& batch) {
  base::Json out = base::Json::object();
  out["count"] = batch.count;
  out["spanMs"] = batch.span_ms;
  out["minGapMs"] = batch.min_gap_ms;
  out["meanGapMs"] = batch.mean_gap_ms;
  out["stddevGapMs"] = batch.stddev_gap_ms;
  out["buckets"] = batch.buckets;
  out["injectedRejected"] = batch.injected_rejected;
  return out;
}

}  // namespace cloud
