// Key counting's costs: one key event through the hook (with and without
// the rhythm statistics), and one writer cycle paying presses into the
// wallet and the vault in a scratch folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "app/writer_steps.hpp"
#include "cloud/cloud_bridge.hpp"
#include "economy/typing_counter/key_hook.hpp"
#include "economy/typing_counter/key_writer.hpp"
#include "platform/clock.hpp"
#include "support/ink_catalog.hpp"
#include "support/scratch_folder.hpp"
#include "support/vault_fixture.hpp"

namespace {

// Counts the allocations of the whole benchmark program, so the hook's
// benchmark can show it makes none.
std::atomic<std::uint64_t> g_allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// The replaced new takes its memory from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

std::uint64_t g_clock_ms = 0;
std::uint64_t ticking_clock() { return ++g_clock_ms; }

// Presses and releases eight keys in turn, so every second event is fresh.
void BM_KeyHookEvent(benchmark::State& state) {
  auto channel = std::make_shared<typing_counter::WriterChannel>();
  typing_counter::WriterSender keep_open(channel);
  auto rhythm = std::make_shared<typing_counter::RhythmBlock>("typing rhythm");
  typing_counter::HookState hook;
  hook.wake_writer = typing_counter::WriterSender(channel);
  hook.pending = std::make_shared<typing_counter::PendingPresses>(0);
  if (state.range(0) != 0) {
    hook.rhythm = rhythm;
    hook.monotonic_ms = ticking_clock;
  }
  std::uint32_t i = 0;
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t before = g_allocations.load(std::memory_order_relaxed);
    const platform::KeyEvent event{30 + ((i >> 1) & 7), (i & 1) == 0, false};
    typing_counter::keyboard_hook_proc(hook, event);
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    ++i;
    // Keep the rhythm below its cap and the channel empty.
    if ((i & 4095) == 0) {
      state.PauseTiming();
      (void)typing_counter::drain_rhythm_batch(*rhythm);
      (void)channel->receive_for(std::chrono::milliseconds(0));
      state.ResumeTiming();
    }
  }
  benchmark::DoNotOptimize(hook.pending->load());
  state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_KeyHookEvent)->Arg(0)->Arg(1)->ArgName("rhythm")->Unit(benchmark::kNanosecond);

// 40 presses, the cat away: the wallet and the vault are both written.
void BM_KeyWriterCycle(benchmark::State& state) {
  test_support::provide_embedded_ink_catalog();
  const test_support::ScratchFolder home("marevo-typing-bench");
  setenv("APPDATA", (home / "roaming").c_str(), 1);
  auto vault = test_support::make_test_vault(home / "local", home / "secret");
  std::uint64_t day = 20000;
  typing_counter::WriterSteps steps;
  steps.unix_ms = platform::unix_time_ms;
  steps.cat_live = app::cat_app_live_now;
  app::pay_wallet_then_vault(steps, *vault);
  // A new day each cycle, so the daily cap never stops the saves.
  steps.utc_day = [&day]() -> base::Result<std::uint64_t> { return day++; };
  steps.announce_vault_saved = [] {};
  steps.start_typing_report = [] {};

  std::uint64_t carry = 0;
  typing_counter::PendingPresses pending(0);
  for (auto _ : state) {
    pending = 40;
    base::Status cycle = typing_counter::writer_cycle(carry, pending, steps);
    if (!cycle) {
      state.SkipWithError(cycle.error().c_str());
      break;
    }
  }
  unsetenv("APPDATA");
}
BENCHMARK(BM_KeyWriterCycle)->Unit(benchmark::kMillisecond);

}  // namespace
