// The first start after the identifier changed: copying an earlier data
// folder into place on the UI thread, one of 5,000 files, 50 MB in all,
// and one holding a sparse gigabyte.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/legacy_migration.hpp"
#include "support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 50;
constexpr int kFilesPerFolder = 100;
constexpr std::size_t kFileBytes = 10'000;

// Fills the earlier folder's web-view store with `fill`, then times its
// copy into place; each copy must complete, and goes before the next.
template <typename Fill>
void time_migration(benchmark::State& state, Fill fill) {
  const test_support::ScratchFolder scratch("marevo-migration-bench");
  const fs::path current = scratch / "app.marevo.aquarium";
  fill(scratch / std::string(app::kLegacyIdentifier) / "M2WebView");
  const app::MigrationCalls calls = app::system_migration_calls();

  for (auto _ : state) {
    app::migrate_legacy_folder(current, calls);
    state.PauseTiming();
    if (!fs::exists(current / app::kMigrationMarkerName)) {
      state.SkipWithError("the migration did not complete");
      break;
    }
    fs::remove_all(current);
    state.ResumeTiming();
  }
}

void BM_LegacyMigration(benchmark::State& state) {
  time_migration(state, [](const fs::path& store) {
    const std::string bytes(kFileBytes, 'm');
    for (int folder = 0; folder < kFolders; ++folder) {
      const fs::path dir = store / ("store-" + std::to_string(folder));
      fs::create_directories(dir);
      for (int file = 0; file < kFilesPerFolder; ++file)
        std::ofstream(dir / (std::to_string(file) + ".ldb"), std::ios::binary) << bytes;
    }
  });
  state.counters["files"] = kFolders * kFilesPerFolder;
  state.counters["MB"] = kFolders * kFilesPerFolder * kFileBytes / 1e6;
}
BENCHMARK(BM_LegacyMigration)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same first start over a folder holding one sparse gigabyte (what a
// web view's database can leave behind): its holes cost nothing to copy.
void BM_LegacyMigrationSparse(benchmark::State& state) {
  constexpr std::uintmax_t kApparentBytes = std::uintmax_t{1} << 30;
  time_migration(state, [](const fs::path& store) {
    const fs::path blob = store / "Default" / "IndexedDB" / "blob.bin";
    fs::create_directories(blob.parent_path());
    std::ofstream(blob, std::ios::binary) << std::string(kFileBytes, 'm');
    fs::resize_file(blob, kApparentBytes);
  });
  state.counters["apparent_MB"] = kApparentBytes / 1e6;
}
BENCHMARK(BM_LegacyMigrationSparse)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
