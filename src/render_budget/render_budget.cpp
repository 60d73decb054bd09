/*
 * Answers the page's get_render_budget command from the byte in desktop::State, without computing
 * anything itself.
 */
#include "render_budget/render_budget.hpp"

namespace render_budget {

// Stored 1 means 0, 31 means 30 and 61 means 60.
int budget_from_byte(std::uint8_t stored) { return stored == 0 ? kUncomputedBudget : stored - 1; }

int current_budget(desktop::State& state) { return budget_from_byte(state.render_budget.load()); }

void register_render_budget_commands(commands::CommandRegistry& registry) {
  registry.add("get_render_budget", [](commands::CommandCall& call) -> base::Result<base::Json> {
    return base::Json(current_budget(call.app.state<desktop::State>()));
  });
}

}  // namespace render_budget
