#include "render_budget/budget_thread.hpp"

#include <string>

#include "catlink/sync_folder.hpp"
#include "platform/clock.hpp"
#include "platform/session_state.hpp"
#include "platform/stoppable_thread.hpp"
#include "render_budget/budget_pass.hpp"

namespace render_budget {

void render_budget_loop(shell::App& app, platform::WindowHandle tank, const std::shared_ptr<platform::StopFlag>& stop) {
  BudgetPass pass{app, app.state<platform::DesktopLayer>(), app.state<platform::SessionState>(), tank,
                  catlink::sync_dir_unchecked()};
  // The first pass waits one period: set-up shows the tank only after this
  // thread starts, and a pass before that would stop the drawing of a tank
  // about to appear. Until then the page is told the uncomputed budget.
  while (!stop->wait_for(kBudgetPeriod)) {
    if (run_budget_pass(pass, platform::unix_time_ms()) == PassEnd::tank_gone) return;
  }
}

base::Status start_render_budget(shell::App& app, platform::WindowHandle tank) {
  // Looked up here, on the UI thread, so a missing one ends the program at start.
  (void)app.state<platform::DesktopLayer>();
  (void)app.state<platform::SessionState>();
  auto thread = platform::start_stoppable_thread(
      kBudgetThreadName,
      [&app, tank](const std::shared_ptr<platform::StopFlag>& stop) { render_budget_loop(app, tank, stop); });
  if (!thread) return base::Status::failure(std::string("cannot start ") + kBudgetThreadName + ": " + thread.error());
  *app.state<desktop::State>().render_budget_thread.lock() = std::move(thread.value());
  return base::Status::success();
}

void stop_render_budget(desktop::State& state, std::chrono::milliseconds bound) {
  (void)platform::join_at_exit(*state.render_budget_thread.lock(), "render budget thread", bound);
}

}  // namespace render_budget
