#pragma once
// The key-count writer: turns waiting presses into copper in the shared
// wallet (while the cat application is not running) and into typing
// progress in the vault (30 % more while it is).
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "economy/typing_counter/key_hook.hpp"
#include "economy/typing_counter/writer_channel.hpp"

namespace typing_counter {

inline constexpr std::chrono::milliseconds kWriterPeriod{5000};

// What a cycle reaches outside itself; the program composes its own in app/,
// tests give their own.
struct WriterSteps {
  std::function<std::uint64_t()> unix_ms;
  // The cat application runs at `now_ms` (no sync folder: it does not).
  std::function<bool(std::uint64_t now_ms)> cat_live;
  // Pays copper into the wallet; failures are the wallet's own business.
  std::function<void(std::uint64_t copper, std::uint64_t now_ms)> pay_wallet;
  std::function<base::Result<std::uint64_t>()> utc_day;
  // Credits typing keys in the vault; true when the vault was saved.
  std::function<base::Result<bool>(std::uint64_t keys, std::uint64_t day)> credit_vault;
  std::function<void()> announce_vault_saved;
  std::function<void()> start_typing_report;
};

// The vault's keys for `keys` presses: 1.3 times as many, rounded half up,
// while the cat application runs.
std::uint64_t typing_ink(std::uint64_t keys, bool cat_live);

// One cycle. `carry` holds the presses whose vault credit failed; only
// presses new to this cycle are paid into the wallet.
base::Status writer_cycle(std::uint64_t& carry, PendingPresses& pending, const WriterSteps& steps);

// The thread body: a cycle every `period` or when woken, until told to stop
// (or left without senders); answers the last cycle's error, if any.
std::optional<std::string> key_count_writer(WriterChannel& channel, PendingPresses& pending, const WriterSteps& steps,
                                            std::chrono::milliseconds period);

}  // namespace typing_counter
