#pragma once
// The typing rhythm the key-count hook gathers (only while a cloud client
// exists): the gaps between fresh presses, summed up until the next drain.
// Which keys were pressed is never kept.
#include <array>
#include <cstdint>

#include "base/guarded.hpp"
#include "base/json.hpp"

namespace typing_counter {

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

// Takes the statistics and resets them, under their lock.
RhythmBatch drain_rhythm_batch(RhythmBlock& block);

base::Json rhythm_batch_json(const RhythmBatch& batch);

}  // namespace typing_counter
