// The render budget's cost on a real X display: one pass with the tank at
// the bottom of 50 client windows, through the X11 desktop layer and
// session. Every window above is examined (none has a process, so each may
// cover) and the sweep runs over all their rectangles; the thread runs one
// pass a second.
#include <benchmark/benchmark.h>

#include <memory>

#include "desktop/state.hpp"
#include "platform/linux/x11_desktop_layer.hpp"
#include "platform/session_state.hpp"
#include "render_budget/budget_pass.hpp"
#include "support/test_app.hpp"
#include "x11_client_windows.hpp"

namespace {

void BM_RenderBudgetPass(benchmark::State& state) {
  bench_support::ClientWindows clients;
  if (!clients.ready()) {
    state.SkipWithError("no X display to make the client windows on");
    return;
  }
  auto states = std::make_shared<shell::ManagedStates>();
  states->manage(std::make_unique<desktop::State>());
  test_support::TestApp app(shell::CommandHandler{}, test_support::test_context(), states);
  auto layer = platform::linux_x11::make_x11_desktop_layer();
  auto session = platform::linux_x11::make_session_state();
  render_budget::BudgetPass pass{app, *layer, *session, clients.window(0), std::nullopt};
  int budget = -1;
  for (auto _ : state) {
    auto computed = render_budget::compute_budget(pass, 1'700'000'000'000);
    budget = computed.value_or(-1);
    benchmark::DoNotOptimize(computed);
  }
  state.counters["budget"] = budget;
}
BENCHMARK(BM_RenderBudgetPass)->Unit(benchmark::kMicrosecond);

}  // namespace
