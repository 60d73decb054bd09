#include "economy/typing_counter/typing_counter.hpp"

namespace typing_counter {

// Placeholder until key counting is built: the slot is always empty.
void stop_key_counter(KeyCounterSlot& slot) { slot.lock()->reset(); }

}  // namespace typing_counter
