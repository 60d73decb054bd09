// Serving the whole embedded asset table the way both shells do: lookup,
// decompression, content type and, for pages, the policy.
#include <benchmark/benchmark.h>

#include "app/app_context.hpp"
#include "shell/assets.hpp"

namespace {

const shell::Context& context() {
  static const shell::Context c = app::generate_app_context().value();
  return c;
}

void BM_ServeWholeTable(benchmark::State& state) {
  const auto& ctx = context();
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const shell::Asset& asset : ctx.assets.assets) {
      shell::AssetResponse response = shell::serve_asset(ctx, asset.path);
      bytes += response.body.size();
      benchmark::DoNotOptimize(response);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["assets"] = static_cast<double>(ctx.assets.assets.size());
}
BENCHMARK(BM_ServeWholeTable)->Unit(benchmark::kMillisecond);

void BM_ServeTankPage(benchmark::State& state) {
  const auto& ctx = context();
  for (auto _ : state) benchmark::DoNotOptimize(shell::serve_asset(ctx, "/index.html"));
}
BENCHMARK(BM_ServeTankPage)->Unit(benchmark::kMicrosecond);

}  // namespace
