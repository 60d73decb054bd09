/*
 * Registers the page command that drains the typing rhythm, looking the block up on each call, so
 * one that appears later needs no new registration.
 */
#include "economy/typing_counter/typing_commands.hpp"

#include <utility>

namespace typing_counter {

void register_typing_commands(commands::CommandRegistry& registry, RhythmLookup rhythm_of) {
  registry.add("take_rhythm_batch", [rhythm_of = std::move(rhythm_of)](commands::CommandCall& call) {
    RhythmBlock* rhythm = rhythm_of(call.app);
    if (!rhythm) return base::Result<base::Json>(base::Json(nullptr));
    return base::Result<base::Json>(rhythm_batch_json(drain_rhythm_batch(*rhythm)));
  });
}

}  // namespace typing_counter
