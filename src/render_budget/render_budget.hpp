#pragma once
// The tank page's frame-rate cap: 0, 30 or 60 frames a second. The thread
// that computes it stores the budget plus one in desktop::State, so 0 there
// means it has not been computed yet.
#include <cstdint>

#include "commands/dispatcher.hpp"
#include "desktop/state.hpp"

namespace render_budget {

// What the page is told before the first computation.
inline constexpr int kUncomputedBudget = 60;

// The budget a stored byte stands for.
int budget_from_byte(std::uint8_t stored);

int current_budget(desktop::State& state);

void register_render_budget_commands(commands::CommandRegistry& registry);

}  // namespace render_budget
