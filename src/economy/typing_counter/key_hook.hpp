#pragma once
// The key-count hook's per-event work: a held key counts once, injected
// presses never, and (only while a cloud client exists) the gaps between
// presses feed the rhythm statistics. Which keys were pressed is never kept.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "economy/typing_counter/typing_rhythm.hpp"
#include "economy/typing_counter/writer_channel.hpp"
#include "platform/key_source.hpp"

namespace typing_counter {

// The writer is woken at once when this many presses are waiting.
inline constexpr std::uint64_t kWakeWriterAt = 100;
// Presses after this many in one batch still count, but not in the rhythm.
inline constexpr std::uint64_t kRhythmPressLimit = 5000;

using PendingPresses = std::atomic<std::uint64_t>;
using MonotonicMs = std::uint64_t (*)();

// The hook thread's own state.
struct HookState {
  WriterSender wake_writer;
  std::shared_ptr<PendingPresses> pending;
  std::array<std::uint64_t, 4> held{};  // one bit per key code 0..255
  // Only with a cloud client; held, as the thread may outlive its owner.
  std::shared_ptr<RhythmBlock> rhythm;
  MonotonicMs monotonic_ms = nullptr;
  std::uint64_t start_ms = 0;
};

// Milliseconds of the monotonic clock.
std::uint64_t steady_clock_ms();

// One key event; constant work, no allocation.
void keyboard_hook_proc(HookState& state, const platform::KeyEvent& event);

// Adds one press (or one rejected injected press) at `now_ms` to the rhythm.
void record_rhythm(RhythmStats& stats, bool injected, std::uint64_t now_ms);

}  // namespace typing_counter
