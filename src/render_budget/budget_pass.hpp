#pragma once
// One look at the tank window and the session, and what it changes: the
// stored budget and, when that changed, the tank page's "render-budget".
#include <cstdint>
#include <filesystem>
#include <optional>

#include "desktop/state.hpp"
#include "platform/desktop_layer.hpp"
#include "platform/session_state.hpp"
#include "render_budget/budget_decision.hpp"
#include "shell/app.hpp"

namespace render_budget {

inline constexpr const char* kBudgetEvent = "render-budget";

// What every pass of one thread works with.
struct BudgetPass {
  shell::App& app;
  platform::DesktopLayer& layer;
  platform::SessionState& session;
  platform::WindowHandle tank = 0;
  // The cat application's sync folder; none: the cat is never live.
  std::optional<std::filesystem::path> sync_folder;
};

// Reads what the rules need, in their order, with the thread in physical
// pixels while the windows are measured; none when the tank window has
// gone meanwhile or could not be measured.
std::optional<int> compute_budget(BudgetPass& pass, std::uint64_t now_ms);

// Stores the budget and tells the tank page when it differs from the one
// stored before.
void publish_budget(shell::App& app, desktop::State& state, int budget);

enum class PassEnd { go_on, tank_gone };

// One pass: `now_ms` is the Unix time the cat's record is judged against.
PassEnd run_budget_pass(BudgetPass& pass, std::uint64_t now_ms);

}  // namespace render_budget
