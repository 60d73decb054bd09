#pragma once
// The host's managed state for the cloud: the typing rhythm gathered by the
// key-count hook, and the client when the program has a cloud service.
#include <array>
#include <cstdint>
#include <memory>

#include "base/guarded.hpp"
#include "base/json.hpp"

namespace cloud {

// Gaps between fresh presses, measured from the hook's start instant. All
// zero (and `has_last` false) when reset.
struct RhythmStats {
  bool has_last = false;
  std::uint64_t last_ms = 0;
  std::array<std::uint64_t, 6> buckets{};
  std::uint64_t count = 0;
  std::uint64_t span_ms = 0;
  std::uint64_t min_gap_ms = 0;
  double mean_gap_ms = 0;
  std::uint64_t injected_rejected = 0;
  double m2 = 0;
};

// What a drain hands over; the JSON keeps the members in this order.
struct RhythmBatch {
  std::uint64_t count = 0;
  std::uint64_t span_ms = 0;
  std::uint64_t min_gap_ms = 0;
  double mean_gap_ms = 0;
  double stddev_gap_ms = 0;
  std::array<std::uint64_t, 6> buckets{};
  std::uint64_t injected_rejected = 0;
};

using RhythmBlock = base::Guarded<RhythmStats>;

// The connection to the maker's service (cloud_client.hpp).
struct CloudClient;

struct CloudBridge {
  RhythmBlock rhythm{"typing rhythm"};
  std::shared_ptr<CloudClient> client;
};

// An empty rhythm block and `client`, or none.
std::unique_ptr<CloudBridge> make_cloud_bridge(std::shared_ptr<CloudClient> client = nullptr);

// At exit, once key counting has stopped: transfers still running give up,
// requests still waiting are answered that the program is quitting, the
// client's worker is joined, and then the typing report's thread. Nothing
// without a client.
void stop_cloud_client(CloudBridge& bridge);

bool cloud_available(const CloudBridge& bridge);

// Takes the statistics and resets them, under their lock.
RhythmBatch drain_rhythm_batch(RhythmBlock& block);

base::Json rhythm_batch_json(const RhythmBatch& batch);

}  // namespace cloud
