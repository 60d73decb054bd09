// One look at the update feed that finds a 64 MiB release, through the
// system's HTTPS against the fake update service on 127.0.0.1: signature,
// download, size, digest and header checks. Bytes per second over the
// whole check, and how far the process's peak memory grew.
#include <benchmark/benchmark.h>

#include "peak_memory.hpp"
#include "platform/clock.hpp"
#include "support/fake_update_feed.hpp"
#include "updater/update_feed.hpp"

namespace {

constexpr std::uint64_t kProgramBytes = 64 * 1024 * 1024;

struct Bench {
  Bench() {
    platform::start_https();
    fake.publish_release(kProgramBytes, kProgramBytes);
    context.settings = {"https://127.0.0.1:" + std::to_string(fake.port()), fake.public_key(), fake.ca_file(),
                        "app.marevo.aquarium", "0.1.2"};
    context.https = platform::make_system_https();
    context.clock = platform::system_now;
    context.environment = [](const std::string&) { return std::nullopt; };
  }
  test_support::FakeUpdateFeed fake;
  updater::UpdateFeedContext context;
};

void BM_UpdateFeed64MiB(benchmark::State& state) {
  static Bench bench;
  const long before = bench_support::reset_peak_rss_kib();
  for (auto _ : state) {
    updater::FeedOutcome outcome = updater::check_update_feed(bench.context);
    if (!std::holds_alternative<updater::StagedUpdate>(outcome)) {
      const auto* error = std::get_if<updater::FeedError>(&outcome);
      state.SkipWithError(error ? error->text.c_str() : "up to date");
      break;
    }
    benchmark::DoNotOptimize(outcome);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kProgramBytes));
  state.counters["peak_rss_growth_kib"] = static_cast<double>(bench_support::peak_rss_kib() - before);
}
BENCHMARK(BM_UpdateFeed64MiB)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

}  // namespace
