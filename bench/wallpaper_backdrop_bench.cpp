// The wallpaper backdrop's capture of a 32 MiB PNG picture (8000 x 4000
// pixels by its header, random bytes after): the first
// capture reads and encodes the file, later ones (each move of the mini
// tank) take the cached data URL while the file is unchanged.
#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <string>

#include "platform/sim/sim_desktop_layer.hpp"
#include "platform/sim/sim_wallpaper_settings.hpp"
#include "support/scratch_folder.hpp"
#include "wallpaper/wallpaper_backdrop.hpp"

namespace {

// The simulated desktop with a picture of the largest size accepted.
struct Desktop {
  test_support::ScratchFolder folder{"marevo-backdrop-bench"};
  platform::sim::SimDesktopLayer layer{platform::sim::SimDesktopConfig{}};
  platform::sim::SimWallpaperSettings settings;
  platform::WindowHandle window = layer.progman();
  platform::WindowHandle parent = layer.ancestor_parent(window);

  Desktop() {
    // The signature, then IHDR: 8000 x 4000, 8-bit RGBA.
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x1f\x40\0\0\x0f\xa0\x08\x06\0\0\0", 29);
    std::mt19937 random(19);
    while (bytes.size() < wallpaper::kMaxWallpaperBytes) bytes.push_back(static_cast<char>(random()));
    const auto path = folder / "wallpaper.png";
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    settings.set_wallpaper_file(path.string());
    settings.set_desktop_value("WallpaperStyle", "10");
  }
};

Desktop& desktop() {
  static Desktop d;
  return d;
}

void BM_CaptureCacheMiss(benchmark::State& state) {
  Desktop& d = desktop();
  for (auto _ : state) {
    wallpaper::BackdropImageCache cache{"bench wallpaper image"};
    auto backdrop = wallpaper::capture_wallpaper_backdrop(d.layer, d.settings, d.window, d.parent, cache);
    if (!backdrop) state.SkipWithError("no backdrop");
    benchmark::DoNotOptimize(backdrop);
  }
}
BENCHMARK(BM_CaptureCacheMiss)->Unit(benchmark::kMillisecond);

void BM_CaptureCacheHit(benchmark::State& state) {
  Desktop& d = desktop();
  wallpaper::BackdropImageCache cache{"bench wallpaper image"};
  (void)wallpaper::capture_wallpaper_backdrop(d.layer, d.settings, d.window, d.parent, cache);
  for (auto _ : state) {
    auto backdrop = wallpaper::capture_wallpaper_backdrop(d.layer, d.settings, d.window, d.parent, cache);
    if (!backdrop) state.SkipWithError("no backdrop");
    benchmark::DoNotOptimize(backdrop);
  }
}
BENCHMARK(BM_CaptureCacheHit)->Unit(benchmark::kMillisecond);

}  // namespace
