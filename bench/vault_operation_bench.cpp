// One vault operation as the pages cause it: load and verify the vault file,
// apply a brush action, save it again, in a scratch folder.
#include <benchmark/benchmark.h>

#include "economy/brush_vault/brush_actions.hpp"
#include "economy/brush_vault/ink_rules.hpp"
#include "support/ink_catalog.hpp"
#include "support/scratch_folder.hpp"
#include "support/vault_fixture.hpp"

namespace {

void BM_VaultOperation(benchmark::State& state) {
  test_support::provide_embedded_ink_catalog();
  const test_support::ScratchFolder home("marevo-vault-bench");
  auto vault = test_support::make_test_vault(home / "local", home / "secret");
  // A bag of every ink, so the file is the size of a well-used vault.
  brush_vault::MigrateBag bag;
  for (const auto& ink : brush_vault::ink_rules().inks) bag.ink[ink.id] = 500000;
  if (!brush_vault::apply_vault_operation(*vault, bag)) state.SkipWithError("the first save failed");

  const brush_vault::BrushAction spend = brush_vault::SpendInk{{{"t2_neon_cyan", 1}}};
  for (auto _ : state) {
    auto result = brush_vault::apply_vault_operation(*vault, spend);
    if (!result) {
      state.SkipWithError(result.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_VaultOperation)->Unit(benchmark::kMicrosecond);

}  // namespace
