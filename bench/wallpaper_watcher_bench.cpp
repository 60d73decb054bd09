// The wallpaper watcher's cost on a real X display: one pass over a desktop
// of 50 client windows, as a window manager would describe them (client
// list, active window, workspaces, states), through the X11 desktop layer.
// Each pass is a handful of X round trips; the loop runs one every 50 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/linux/x11_desktop_layer.hpp"
#include "wallpaper/watcher_pass.hpp"
#include "x11_client_windows.hpp"

namespace {

using bench_support::ClientWindows;
using bench_support::kClientWindows;

// One pass of each watcher, every test due in it: the giant tank's test of
// the foreground window for cover and the cursor over the monitor; the mini
// tank's client rectangle and cursor (the tank is one of the client
// windows here).
void run_passes(benchmark::State& state, bool mini) {
  ClientWindows clients;
  if (!clients.ready()) {
    state.SkipWithError("no X display to make the client windows on");
    return;
  }
  auto layer = platform::linux_x11::make_x11_desktop_layer();
  wallpaper::WatcherInput input;
  input.tank_window = clients.window(kClientWindows - 1);
  input.progman = layer->find_window(0, 0, "Progman");
  input.worker_w = layer->find_window(input.progman, 0, "WorkerW");
  input.giant_rect = platform::ScreenRect{0, 0, 1920, 1080};
  input.is_mini = mini;
  const platform::ScreenRect work{0, 0, 1920, 1040};
  wallpaper::WatcherState watcher(
      *layer, [work] { return base::Result<platform::ScreenRect>(work); }, input);
  wallpaper::WatcherNow now{std::chrono::steady_clock::now(), 1'700'000'000'000};
  std::size_t events = 0;
  for (auto _ : state) {
    // A second apart, so the sleep test and the cat poll are due each time.
    now.monotonic += std::chrono::seconds(1);
    now.unix_ms += 1000;
    wallpaper::WatcherOutput out = watcher.pass(now);
    events += out.events.size() + out.tasks.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["handed_on"] = static_cast<double>(events);
}

void BM_WallpaperWatcherPassGiant(benchmark::State& state) { run_passes(state, false); }
void BM_WallpaperWatcherPassMini(benchmark::State& state) { run_passes(state, true); }
BENCHMARK(BM_WallpaperWatcherPassGiant)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WallpaperWatcherPassMini)->Unit(benchmark::kMicrosecond);

}  // namespace
