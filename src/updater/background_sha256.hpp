#pragma once
// The SHA-256 of a download, computed on its own thread while the bytes
// keep arriving: on a CPU without SHA instructions hashing runs at about
// the speed the release arrives, so done on the receiving thread it would
// halve the download's speed. Pieces are copied into a ring of fixed size
// (the receiver waits while it is full), so memory stays flat whatever
// the release's size.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "base/crypto_bytes.hpp"
#include "base/sha256.hpp"

namespace updater {

class BackgroundSha256 {
 public:
  static constexpr std::size_t kDefaultRingBytes = 4 * 1024 * 1024;
  explicit BackgroundSha256(std::size_t ring_bytes = kDefaultRingBytes);
  // Abandons what is still queued.
  ~BackgroundSha256();
  BackgroundSha256(const BackgroundSha256&) = delete;
  BackgroundSha256& operator=(const BackgroundSha256&) = delete;

  // From one thread only, the pieces in order.
  void update(std::span<const std::uint8_t> piece);
  // The digest of every piece given, once all are hashed; call once.
  base::Bytes32 finish();

 private:
  void run();

  base::Sha256Stream digest_;
  std::vector<std::uint8_t> ring_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t given_ = 0;   // bytes copied into the ring, ever
  std::uint64_t hashed_ = 0;  // bytes hashed, ever
  bool closed_ = false;       // no more pieces
  bool abandoned_ = false;
  std::thread worker_;  // none when no thread could start: update hashes itself
};

}  // namespace updater
