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

void BM_LegacyMigration(benchmark::State& state) {
  const test_support::ScratchFolder scratch("marevo-migration-bench");
  const fs::path current = scratch / "app.marevo.aquarium";
  const fs::path earlier = scratch / std::string(app::kLegacyIdentifier);
  const std::string bytes(kFileBytes, 'm');
  for (int folder = 0; folder < kFolders; ++folder) {
    const fs::path dir = earlier / "M2WebView" / ("store-" + std::to_string(folder));
    fs::create_directories(dir);
    for (int file = 0; file < kFilesPerFolder; ++file)
      std::ofstream(dir / (std::to_string(file) + ".ldb"), std::ios::binary) << bytes;
  }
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
  state.counters["files"] = kFolders * kFilesPerFolder;
  state.counters["MB"] = kFolders * kFilesPerFolder * kFileBytes / 1e6;
}
BENCHMARK(BM_LegacyMigration)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same first start over a folder holding one sparse gigabyte (what a
// web view's database can leave behind): its holes cost nothing to copy.
void BM_LegacyMigrationSparse(benchmark::State& state) {
  const test_support::ScratchFolder scratch("marevo-migration-bench");
  const fs::path current = scratch / "app.marevo.aquarium";
  const fs::path earlier = scratch / std::string(app::kLegacyIdentifier);
  const fs::path blob = earlier / "M2WebView" / "Default" / "IndexedDB" / "blob.bin";
  constexpr std::uintmax_t kApparentBytes = std::uintmax_t{1} << 30;
  fs::create_directories(blob.parent_path());
  std::ofstream(blob, std::ios::binary) << std::string(kFileBytes, 'm');
  fs::resize_file(blob, kApparentBytes);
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
  state.counters["apparent_MB"] = kApparentBytes / 1e6;
}
BENCHMARK(BM_LegacyMigrationSparse)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
