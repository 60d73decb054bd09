#pragma once
// The thread that works out the budget once a second while the tank window
// exists, stopped and joined at exit.
#include <chrono>
#include <memory>

#include "base/result.hpp"
#include "desktop/state.hpp"
#include "platform/desktop_layer.hpp"
#include "platform/stop_flag.hpp"
#include "platform/stoppable_thread.hpp"
#include "shell/app.hpp"

namespace render_budget {

inline constexpr const char* kBudgetThreadName = "marevo-render-budget";
inline constexpr std::chrono::seconds kBudgetPeriod{1};

// The thread's body: passes a second apart until the tank window is gone
// or `stop` is raised.
void render_budget_loop(shell::App& app, platform::WindowHandle tank, const std::shared_ptr<platform::StopFlag>& stop);

// Starts the thread for the tank window into the desktop state; fails with
// the system's reason when no thread can be started.
base::Status start_render_budget(shell::App& app, platform::WindowHandle tank);

// At exit: asks the thread to end and waits for it no longer than `bound`
// (see join_at_exit); nothing when there is none.
void stop_render_budget(desktop::State& state, std::chrono::milliseconds bound = platform::kExitJoinWait);

}  // namespace render_budget
