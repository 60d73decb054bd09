/*
 * Turns raw key events into counted presses. A bitmap of held keys filters out the repeats of a
 * key that is already down; a fresh press goes into the shared pending counter and, when a rhythm
 * block is present, its gap feeds running statistics. The hook reaches the writer only through
 * that atomic counter and a wake-up that never waits for room.
 */
#include "economy/typing_counter/key_hook.hpp"

#include <algorithm>
#include <chrono>
#include <limits>

#include "platform/clock.hpp"

namespace typing_counter {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// A bound belongs to the bucket above it: 39 gives 0, 40 gives 1, and 800 or more gives 5.
std::size_t bucket_of(std::uint64_t gap_ms) {
  constexpr std::uint64_t kBounds[] = {40, 80, 160, 320, 800};
  std::size_t b = 0;
  while (b < std::size(kBounds) && gap_ms >= kBounds[b]) ++b;
  return b;
}

// Sets the key's bit; true when it was clear (a fresh press).
bool press(std::array<std::uint64_t, 4>& held, std::uint32_t code) {
  // Code 70 lands in word 1 (70 >> 6), bit 6 (70 & 63). Codes of 256 and up would index past the
  // array, so callers check first.
  std::uint64_t& word = held[code >> 6];
  const std::uint64_t bit = std::uint64_t{1} << (code & 63);
  const bool fresh = (word & bit) == 0;
  word |= bit;
  return fresh;
}

void release(std::array<std::uint64_t, 4>& held, std::uint32_t code) {
  held[code >> 6] &= ~(std::uint64_t{1} << (code & 63));
}

}  // namespace

std::uint64_t steady_clock_ms() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(platform::monotonic_now().time_since_epoch()).count());
}

void record_rhythm(RhythmStats& s, bool injected, std::uint64_t now_ms) {
  if (injected) {
    if (s.injected_rejected != kMax) ++s.injected_rejected;
    return;
  }
  if (s.count >= kRhythmPressLimit) return;
  ++s.count;
  if (s.has_last) {
    const std::uint64_t gap = now_ms > s.last_ms ? now_ms - s.last_ms : 0;
    s.span_ms += gap;
    // The second press makes the first gap; the zero from the reset must not pass for a minimum.
    if (s.count == 2 || gap < s.min_gap_ms) s.min_gap_ms = gap;
    ++s.buckets[bucket_of(gap)];
    // Welford's running mean and squared deviations, with n counting gaps. Gaps 100 and 200 give
    // means 100 and 150, and m2 goes from 0 to 50 * 100 = 5000.
    const double n = static_cast<double>(s.count - 1);
    const double g = static_cast<double>(gap);
    const double delta = g - s.mean_gap_ms;
    s.mean_gap_ms += delta / n;
    s.m2 += (g - s.mean_gap_ms) * delta;
    s.last_ms = std::max(s.last_ms, now_ms);
  } else {
    s.last_ms = now_ms;
  }
  s.has_last = true;
}

void keyboard_hook_proc(HookState& state, const platform::KeyEvent& event) {
  const bool known = event.code < 256;
  if (!event.key_down) {
    // An injected release is ignored, or it would make a key still held count again.
    if (known && !event.injected) release(state.held, event.code);
    return;
  }
  const bool fresh = known && !event.injected && press(state.held, event.code);
  if (state.rhythm && (event.injected || fresh)) {
    const std::uint64_t now = state.monotonic_ms();
    const std::uint64_t since_start = now > state.start_ms ? now - state.start_ms : 0;
    record_rhythm(*state.rhythm->lock(), event.injected, since_start);
  }
  if (!fresh) return;
  // Equality sends one wake-up as the count reaches the mark, not one for each press after it.
  if (state.pending->fetch_add(1, std::memory_order_relaxed) + 1 == kWakeWriterAt) state.wake_writer.try_send(false);
}

}  // namespace typing_counter
