// Ink draws killed between the wallet's rename and the vault's, again and
// again: each draw runs in a child process stopped on the spot just before
// the vault is saved, then a start follows (with or without the start-up
// settlement, argument 1 or 0). The counters say how many draws the wallet
// still holds as paid and how many inks the vault granted: a whole pair
// keeps the two equal.
#include <benchmark/benchmark.h>

#include "catlink/ink_draw.hpp"
#include "catlink/wallet.hpp"
#include "catlink/wallet_settlement.hpp"
#include "economy/closed_vault/vault_state_view.hpp"
#include "support/files.hpp"
#include "support/ink_catalog.hpp"
#include "support/scratch_folder.hpp"
#include "support/stopped_child.hpp"
#include "support/vault_fixture.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kStops = 30;
constexpr std::uint64_t kBottle = 80000;

void BM_InkDrawsStoppedBetweenTheRenames(benchmark::State& state) {
  test_support::provide_embedded_ink_catalog();
  const bool settle = state.range(0) != 0;
  std::uint64_t paid = 0, granted = 0, copper_spent = 0;
  for (auto _ : state) {
    const test_support::ScratchFolder home("marevo-payment-stop-bench");
    const fs::path sync = home / "sync";
    const auto vault = [&] { return test_support::make_test_vault(home / "local", home / "secret"); };
    fs::create_directories(sync);
    test_support::write_bytes(catlink::wallet_path(sync), R"({"copper":1000000})");
    catlink::SettlementCalls calls = catlink::system_settlement_calls();
    calls.draw_ink = [](closed_vault::ClosedVault& v, std::uint8_t tier, std::uint32_t pick,
                        const closed_vault::BeforeVaultSave& before_save) {
      return brush_vault::draw_ink_in_tier(v, tier, pick, [&](std::uint64_t revision) {
        (void)before_save(revision);
        test_support::stop_here();
        return base::Status::success();
      });
    };
    for (int i = 0; i < kStops; ++i) {
      const int status = test_support::run_in_child([&] {
        (void)catlink::fish_ink_draw(*vault(), sync, "silver", catlink::InkRoll{0, 7}, 1, calls);
      });
      if (status != test_support::kStoppedHere) state.SkipWithError("a draw was not stopped");
      if (settle) catlink::settle_pending_pairs(*vault(), sync, catlink::system_settlement_calls());
    }
    const catlink::WalletRecord wallet = catlink::load_wallet(sync).record;
    paid = wallet.starter_fish_draws;
    copper_spent = 1000000 - wallet.copper;
    auto view = closed_vault::read_vault_state(*vault());
    double pixels = 0;
    if (view)
      for (const auto& [ink, amount] : view->brush_ink) pixels += amount;
    granted = static_cast<std::uint64_t>(pixels) / kBottle;
  }
  state.counters["stops"] = kStops;
  state.counters["paid"] = static_cast<double>(paid);
  state.counters["granted"] = static_cast<double>(granted);
  state.counters["copper_spent"] = static_cast<double>(copper_spent);
}
BENCHMARK(BM_InkDrawsStoppedBetweenTheRenames)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
