// One vault operation as the pages cause it: load and verify the vault file,
// apply a brush action, save it again, in a temporary folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "economy/brush_vault/brush_actions.hpp"
#include "economy/closed_vault/closed_vault.hpp"
#include "economy/closed_vault/sealed_catalog.hpp"
#include "platform/random_bytes.hpp"
#include "ink_catalog.hpp"

namespace {

std::unique_ptr<closed_vault::ClosedVault> temp_vault(const std::filesystem::path& home) {
  return std::unique_ptr<closed_vault::ClosedVault>(new closed_vault::ClosedVault{
      .directory = home / "local" / closed_vault::kVaultFolder,
      .account = std::nullopt,
      .secret_folder = home / "secret",
      .machine_id = [] { return base::Result<std::string>(std::string("bench-machine-identity")); },
      .random = platform::fill_random_bytes,
      .ink_id = brush_vault::catalog_ink_id,
      .catalog = closed_vault::embedded_catalog_texts(),
  });
}

void BM_VaultOperation(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "marevo-vault-bench-XXXXXX").string();
  const std::filesystem::path home = ::mkdtemp(pattern.data());
  test_support::provide_embedded_ink_catalog();
  auto vault = temp_vault(home);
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
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_VaultOperation)->Unit(benchmark::kMicrosecond);

}  // namespace
