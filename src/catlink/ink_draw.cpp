/*
 * Charges the wallet for one draw, turns the caller's roll into a tier and has the vault draw an
 * ink of that tier. The pool name selects both the ticket field and the tier table. The order is
 * fixed: settlement lock, settlement note, wallet payment, vault step, then removal of the note. A
 * vault failure leads to a refund through the same note, and the caller still gets the vault's
 * error. Rolls are made apart from the draw, so a given roll and pool lead to the same tier each
 * time.
 */
#include "catlink/ink_draw.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <limits>
#include <optional>

#include "base/report.hpp"
#include "economy/brush_vault/brush_actions.hpp"
#include "economy/brush_vault/random_below.hpp"
#include "platform/clock.hpp"

namespace catlink {
namespace {

constexpr std::uint64_t kGoldenGamma = 0x9E3779B97F4A7C15ULL;
constexpr std::uint32_t kU32Max = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

struct TierRow {
  std::uint64_t below;
  std::uint8_t tier;
  std::string_view label;
};

// Bounds are exclusive and must ascend, because pick_tier takes the first row that fits: 8700 is
// not below 8700, so it falls to T3. Over rolls 0..9999 the tiers get 5500, 3200, 1200, 80, 15, 4
// and 1 of the 10000 values.
constexpr std::array<TierRow, 7> kSilverTiers{{
    {5500, 1, "T1 微晶鳞光墨水"},
    {8700, 2, "T2 深海荧光墨水"},
    {9900, 3, "T3 星芒呼吸墨水"},
    {9980, 4, "✨ T4 流光秘境墨水 (欧皇出奇迹!)"},
    {9995, 5, "✨ T5 幻彩极光墨水 (欧皇出奇迹!)"},
    {9999, 6, "🔥 T6 魂焰传说墨水 (史诗级奇迹!)"},
    {kU64Max, 7, "🌌 T7 星云神级墨水 (万中无一!)"},
}};

// Same scheme over 0..99: 62, 26, 9 and 3 values for T4 to T7.
constexpr std::array<TierRow, 4> kMysticTiers{{
    {62, 4, "✨ T4 流光秘境墨水"},
    {88, 5, "✨ T5 幻彩极光墨水"},
    {97, 6, "🔥 T6 魂焰传说墨水"},
    {kU64Max, 7, "🌌 T7 星云神级墨水"},
}};

template <std::size_t N>
TierPick pick_tier(const std::array<TierRow, N>& rows, std::uint64_t value) {
  for (const TierRow& row : rows)
    if (value < row.below) return {row.tier, row.label};
  // Only the value kU64Max gets here, as it is not below the last bound.
  return {rows.back().tier, rows.back().label};
}

// Starts at 0 in each process, so the time mixed in by ink_roll is what tells the rolls of two
// runs apart.
std::atomic<std::uint64_t> draw_counter{0};

// The system clock in Unix nanoseconds; 0 before 1970.
std::uint64_t unix_time_ns() {
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(platform::system_now().time_since_epoch());
  // A negative count cast to unsigned would wrap to a huge time.
  return since.count() < 0 ? 0 : static_cast<std::uint64_t>(since.count());
}

struct Pool {
  // A pointer to member lets pay take a ticket of either pool with the same code.
  std::uint32_t WalletRecord::*tickets;
  bool silver;
};

std::optional<Pool> pool_named(std::string_view name) {
  if (name == "silver") return Pool{&WalletRecord::fish_silver_tickets, true};
  if (name == "mystic") return Pool{&WalletRecord::fish_mystic_tickets, false};
  return std::nullopt;
}

struct Payment {
  bool used_ticket = false;
  std::uint64_t cost = 0;
  WalletView wallet;
};

// Pays into `payment`, worked out anew from the wallet as it is whenever
// the change starts again.
base::Status pay(const std::filesystem::path& folder, const Pool& pool, std::uint64_t now_ms, Payment& payment,
                 const SyncRenameOps& ops) {
  return change_wallet(
      folder,
      [&](LoadedWallet& loaded) {
        // The details go to the error report, while the caller gets only the fixed code.
        if (loaded.file == WalletFile::unreadable) {
          base::report_error("the ink draw left the wallet alone: " + unreadable_wallet_error(loaded));
          return base::Status::failure(kWalletUnavailable);
        }
        WalletRecord& w = loaded.record;
        // Without this reset, a repeat that no longer finds a ticket would charge copper and still
        // say used_ticket.
        payment = Payment{};
        std::uint32_t& tickets = w.*pool.tickets;
        // A ticket draw leaves copper and starter_fish_draws alone, so it does not use up the low
        // silver prices.
        if (tickets > 0) {
          tickets -= 1;
          payment.used_ticket = true;
        } else {
          payment.cost = pool.silver ? silver_price(w.starter_fish_draws) : kMysticPrice;
          // Checked before the subtraction, which would wrap on an unsigned balance. A first
          // silver draw with 250 copper fails as "insufficient_copper:250:300".
          if (w.copper < payment.cost)
            return base::Status::failure("insufficient_copper:" + std::to_string(w.copper) + ":" +
                                         std::to_string(payment.cost));
          w.copper -= payment.cost;
          // Counted after the price was taken, so the first paid draw costs 300 and the second
          // 1000. The cap keeps the count from wrapping to 0, which would bring the price of 300
          // back.
          if (pool.silver && w.starter_fish_draws < kU32Max) w.starter_fish_draws += 1;
        }
        w.updated_at = now_ms;
        payment.wallet = wallet_view(w);
        return base::Status::success();
      },
      ops);
}

}  // namespace

std::uint64_t silver_price(std::uint32_t starter_fish_draws) {
  return starter_fish_draws == 0 ? 300 : starter_fish_draws == 1 ? 1000 : 3000;
}

// Each step can be undone, so two different inputs never give the same output.
std::uint64_t splitmix64_mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

InkRoll ink_roll(std::uint64_t t_ns, std::uint64_t n) {
  // The sum wraps modulo 2^64. The multiplier is odd, so different draw numbers at the same time
  // still give different inputs to the mix.
  const std::uint64_t z = splitmix64_mix(t_ns + n * kGoldenGamma);
  return InkRoll{z % 10000, static_cast<std::uint32_t>(n ^ (z >> 16))};
}

InkRoll next_ink_roll() {
  // Relaxed order is enough: the draws need distinct numbers, and no other data is published
  // through the counter.
  const std::uint64_t n = draw_counter.fetch_add(1, std::memory_order_relaxed);
  return ink_roll(unix_time_ns(), n);
}

TierPick silver_tier(std::uint64_t r) { return pick_tier(kSilverTiers, r); }
// Keeps the last two digits of a 0..9999 roll: 8762 becomes 62, which is not below 62 and so gives
// T5.
TierPick mystic_tier(std::uint64_t r) { return pick_tier(kMysticTiers, r % 100); }

base::Json fish_ink_draw_json(const FishInkDrawView& v) {
  base::Json out = base::Json::object();
  out["pool"] = v.pool;
  out["inkId"] = v.ink_id;
  out["isNew"] = v.is_new;
  out["inkTier"] = v.ink_tier;
  out["inkLabel"] = v.ink_label;
  out["usedTicket"] = v.used_ticket;
  out["costCopper"] = v.cost_copper;
  out["wallet"] = wallet_view_json(v.wallet);
  return out;
}

base::Result<FishInkDrawView> fish_ink_draw(closed_vault::ClosedVault& vault, const std::filesystem::path& folder,
                                            std::string_view pool_name, const InkRoll& roll, std::uint64_t now_ms) {
  return fish_ink_draw(vault, folder, pool_name, roll, now_ms, system_sync_rename_ops());
}

base::Result<FishInkDrawView> fish_ink_draw(closed_vault::ClosedVault& vault, const std::filesystem::path& folder,
                                            std::string_view pool_name, const InkRoll& roll, std::uint64_t now_ms,
                                            const SyncRenameOps& ops) {
  // Only the wallet's calls are replaced; the vault step stays the system's.
  SettlementCalls calls = system_settlement_calls();
  calls.wallet = ops;
  return fish_ink_draw(vault, folder, pool_name, roll, now_ms, calls);
}

base::Result<FishInkDrawView> fish_ink_draw(closed_vault::ClosedVault& vault, const std::filesystem::path& folder,
                                            std::string_view pool_name, const InkRoll& roll, std::uint64_t now_ms,
                                            const SettlementCalls& calls) {
  using Out = base::Result<FishInkDrawView>;
  const auto pool = pool_named(pool_name);
  if (!pool) return Out::failure(kInvalidPool);
  // Lives until the function returns, so it spans the payment, the vault step and any refund.
  auto one_draw_at_a_time = lock_settlement(SettlementKind::ink_draw);
  auto pair = start_settlement(vault, SettlementKind::ink_draw);
  if (!pair) return Out::failure(brush_vault::kOsRngFailed);
  pair->note.silver = pool->silver;
  Payment payment;
  // Captured by reference because pay fills `payment` in later; a copy taken here would note a
  // cost of 0 and no ticket.
  const auto noted_payment = [&payment](SettlementNote& note) {
    note.used_ticket = payment.used_ticket;
    note.cost_copper = payment.cost;
  };
  // An error stored in the pair takes precedence over the one the wallet change returned.
  if (auto paid = pay(folder, *pool, now_ms, payment, noting_wallet_renames(*pair, calls.wallet, noted_payment)); !paid)
    return Out::failure(pair->error.empty() ? paid.error() : pair->error);
  const TierPick tier = pool->silver ? silver_tier(roll.r) : mystic_tier(roll.r);
  auto drawn = calls.draw_ink(vault, tier.tier, roll.pick, noting_vault_save(*pair));
  if (!drawn) {
    // A failed refund is only reported, and the note is not removed on this path by this function.
    if (auto refunded = refund_ink_payment_noted(*pair, folder, calls); !refunded)
      base::report_error("the ink draw could not give its payment back, the next start tries again: " +
                         refunded.error());
    return Out::failure(drawn.error());
  }
  // Reached only once both the payment and the vault step have succeeded.
  remove_settlement_note(*pair);
  return FishInkDrawView{
      .pool = std::string(pool_name),
      .ink_id = drawn->ink,
      .is_new = drawn->is_new,
      .ink_tier = tier.tier,
      .ink_label = std::string(tier.label),
      .used_ticket = payment.used_ticket,
      .cost_copper = payment.cost,
      .wallet = payment.wallet,
  };
}

}  // namespace catlink
