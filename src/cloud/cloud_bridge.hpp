#pragma once
// The host's managed state for the cloud: the typing rhythm gathered by the
// key-count hook, and the client when the program has a cloud service.
#include <chrono>
#include <memory>

#include "cloud/cloud_worker.hpp"
#include "economy/typing_counter/typing_rhythm.hpp"

namespace cloud {

// The key counting's rhythm records, as the cloud's typing report uses them.
using typing_counter::drain_rhythm_batch;
using typing_counter::rhythm_batch_json;
using typing_counter::RhythmBatch;
using typing_counter::RhythmBlock;

// The connection to the maker's service (cloud_client.hpp).
struct CloudClient;

struct CloudBridge {
  // Shared with the threads that fill and send it, so one let go at the
  // exit never reaches a block already gone.
  std::shared_ptr<RhythmBlock> rhythm = std::make_shared<RhythmBlock>("typing rhythm");
  std::shared_ptr<CloudClient> client;
};

// An empty rhythm block and `client`, or none.
std::unique_ptr<CloudBridge> make_cloud_bridge(std::shared_ptr<CloudClient> client = nullptr);

// At exit, once key counting has stopped: transfers still running give up,
// requests still waiting are answered that the program is quitting, the
// client's worker is joined, and then the typing report's thread, each
// waited for no longer than `bound`. One past it is let go, and a line on
// standard error says so: the exit goes on. Nothing without a client.
void stop_cloud_client(CloudBridge& bridge, std::chrono::milliseconds bound = kCloudStopWait);

bool cloud_available(const CloudBridge& bridge);

// The rhythm block the key-count hook fills: the bridge's, only while it
// has a client.
RhythmBlock* counted_rhythm(CloudBridge& bridge);
std::shared_ptr<RhythmBlock> shared_counted_rhythm(CloudBridge& bridge);

}  // namespace cloud
