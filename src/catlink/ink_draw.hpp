#pragma once
// Ink draws paid from the shared wallet: a ticket of the pool when the
// wallet holds one, else copper; then a tier is rolled and one ink of it
// drawn into the vault. A failed vault step gives the payment back.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"
#include "catlink/wallet.hpp"
#include "catlink/wallet_settlement.hpp"
#include "economy/closed_vault/closed_vault.hpp"

namespace catlink {

inline constexpr const char* kWalletUnavailable = "wallet_unavailable";
inline constexpr const char* kInvalidPool = "invalid_pool";
inline constexpr std::uint64_t kMysticPrice = 1'000'000;

// The copper price of a silver draw after `starter_fish_draws` paid ones.
std::uint64_t silver_price(std::uint32_t starter_fish_draws);

struct InkRoll {
  std::uint64_t r = 0;     // 0..9999, picks the tier
  std::uint32_t pick = 0;  // picks the ink within the tier
};

// The SplitMix64 output function.
std::uint64_t splitmix64_mix(std::uint64_t x);
// The roll of draw number `n` at `t_ns` (Unix ns).
InkRoll ink_roll(std::uint64_t t_ns, std::uint64_t n);
// Takes the next number of the process's draw counter and rolls it at the
// current time.
InkRoll next_ink_roll();

struct TierPick {
  std::uint8_t tier = 0;
  std::string_view label;
};
TierPick silver_tier(std::uint64_t r);
TierPick mystic_tier(std::uint64_t r);

struct FishInkDrawView {
  std::string pool;
  std::string ink_id;
  bool is_new = false;
  std::uint8_t ink_tier = 0;
  std::string ink_label;
  bool used_ticket = false;
  std::uint64_t cost_copper = 0;
  WalletView wallet;  // right after the payment
};
base::Json fish_ink_draw_json(const FishInkDrawView& view);

// The draw in `pool` ("silver" or "mystic") with the wallet in `folder`.
// The payment is saved before the vault is touched, as a change_wallet, so
// a wallet the cat application wrote meanwhile is paid from as it is now;
// the wallet lock is held for the payment and for a refund, never around
// the vault step. The pair is noted as wallet_settlement.hpp says, so a
// stop between the two saves is settled at the next start. `ops` reach
// the system for the wallet's saves; `calls` for those and the vault step.
base::Result<FishInkDrawView> fish_ink_draw(closed_vault::ClosedVault& vault, const std::filesystem::path& folder,
                                            std::string_view pool, const InkRoll& roll, std::uint64_t now_ms);
base::Result<FishInkDrawView> fish_ink_draw(closed_vault::ClosedVault& vault, const std::filesystem::path& folder,
                                            std::string_view pool, const InkRoll& roll, std::uint64_t now_ms,
                                            const SyncRenameOps& ops);
base::Result<FishInkDrawView> fish_ink_draw(closed_vault::ClosedVault& vault, const std::filesystem::path& folder,
                                            std::string_view pool, const InkRoll& roll, std::uint64_t now_ms,
                                            const SettlementCalls& calls);

}  // namespace catlink
