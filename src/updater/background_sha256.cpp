/*
 * Hashes a byte stream on a worker thread fed through a ring buffer. The caller copies pieces in
 * and the worker digests them in order; given_ and hashed_ count the total bytes on each side, and
 * their difference is what waits. Call update from one thread, then finish once.
 */
#include "updater/background_sha256.hpp"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace updater {

// At least one byte, because positions are taken modulo the ring's size.
BackgroundSha256::BackgroundSha256(std::size_t ring_bytes) : ring_(std::max<std::size_t>(ring_bytes, 1)) {
  try {
    worker_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread to be had: update hashes each piece itself.
  }
}

BackgroundSha256::~BackgroundSha256() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    // Makes the worker leave without hashing what still waits, unlike finish, which lets it drain
    // the ring.
    abandoned_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void BackgroundSha256::update(std::span<const std::uint8_t> piece) {
  if (!worker_.joinable()) return digest_.update(piece);
  while (!piece.empty()) {
    std::size_t room = 0;
    std::uint64_t at = 0;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return given_ - hashed_ < ring_.size(); });
      at = given_;
      room = ring_.size() - static_cast<std::size_t>(given_ - hashed_);
    }
    // Only this thread moves given_, and the worker reads below it alone.
    const std::size_t offset = static_cast<std::size_t>(at % ring_.size());
    // A copy stops at the ring's end and the loop carries on from its start. With 8 bytes, given_
    // 14 and hashed_ 10, room is 4 but the offset is 6, so 2 bytes go first.
    const std::size_t n = std::min({piece.size(), room, ring_.size() - offset});
    std::memcpy(ring_.data() + offset, piece.data(), n);
    piece = piece.subspan(n);
    {
      std::lock_guard lock(mutex_);
      given_ += n;
    }
    changed_.notify_all();
  }
}

base::Bytes32 BackgroundSha256::finish() {
  if (worker_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    changed_.notify_all();
    worker_.join();
  }
  // After the join no other thread touches digest_, so it needs no lock here.
  return digest_.finish();
}

void BackgroundSha256::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return given_ > hashed_ || closed_; });
    if (abandoned_ || (closed_ && given_ == hashed_)) return;
    const std::size_t offset = static_cast<std::size_t>(hashed_ % ring_.size());
    const std::size_t n = std::min(static_cast<std::size_t>(given_ - hashed_), ring_.size() - offset);
    lock.unlock();
    // Hashing runs unlocked so the caller can keep filling. These bytes cannot be overwritten
    // meanwhile, because hashed_ moves, and frees their room, only afterwards.
    digest_.update(std::span<const std::uint8_t>(ring_.data() + offset, n));
    lock.lock();
    hashed_ += n;
    changed_.notify_all();
  }
}

}  // namespace updater
