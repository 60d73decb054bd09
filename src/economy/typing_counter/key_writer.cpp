/*
 * Turns the presses waiting in the shared counter into wallet copper and vault typing keys. The
 * loop waits for a message or the period, then runs a cycle, even when told to stop, so the last
 * presses are still handled. A failed vault credit carries its presses into the next cycle.
 */
#include "economy/typing_counter/key_writer.hpp"

#include <limits>

namespace typing_counter {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return a > kMax - b ? kMax : a + b; }
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) { return b != 0 && a > kMax / b ? kMax : a * b; }

}  // namespace

std::uint64_t typing_ink(std::uint64_t keys, bool cat_live) {
  // While live, 5 presses give (650 + 50) / 100 = 7.
  if (!cat_live) return keys;
  // Both steps saturate: a wrapped +50 would turn the largest counts into 0.
  return saturating_add(saturating_mul(keys, 130), 50) / 100;
}

base::Status writer_cycle(std::uint64_t& carry, PendingPresses& pending, const WriterSteps& steps) {
  // Reading and zeroing in one step leaves presses that arrive during the cycle for the next one.
  const std::uint64_t fresh = pending.exchange(0);
  const std::uint64_t keys = saturating_add(carry, fresh);
  if (keys == 0) return base::Status::success();
  const std::uint64_t now = steps.unix_ms();
  const bool live = steps.cat_live(now);
  // Paid before the steps that can fail, and from `fresh` alone, so carried presses are not paid a
  // second time on a retry.
  if (!live && fresh > 0) steps.pay_wallet(fresh, now);

  // Carried presses are weighed by the cat state of this cycle, not of the one that failed.
  const std::uint64_t ink = typing_ink(keys, live);
  auto day = steps.utc_day();
  if (!day) {
    carry = keys;
    return base::Status::failure(day.error());
  }
  bool saved = false;
  if (ink > 0) {
    auto credited = steps.credit_vault(ink, day.value());
    if (!credited) {
      carry = keys;
      return base::Status::failure(credited.error());
    }
    saved = credited.value();
  }
  // Reached also when the credit succeeded without a save; those keys are not tried again.
  carry = 0;
  if (saved) steps.announce_vault_saved();
  steps.start_typing_report();
  return base::Status::success();
}

std::optional<std::string> key_count_writer(WriterChannel& channel, PendingPresses& pending, const WriterSteps& steps,
                                            std::chrono::milliseconds period) {
  std::uint64_t carry = 0;
  for (;;) {
    const WriterChannel::Received got = channel.receive_for(period);
    const bool stop = got == WriterChannel::Received::Stop || got == WriterChannel::Received::Closed;
    base::Status cycle = writer_cycle(carry, pending, steps);
    if (stop) {
      // A stop sent from now on fails instead of waiting for a writer gone.
      channel.close_receiver();
      // Only the stopping cycle's error is returned; earlier failures live on just as `carry`.
      if (cycle) return std::nullopt;
      return cycle.error();
    }
  }
}

}  // namespace typing_counter
