// The key counter's slot as start-up registers it.
#include "economy/typing_counter/typing_counter.hpp"

#include <gtest/gtest.h>

namespace {

TEST(KeyCounterSlotRecord, StartsEmptyUnderItsNamedLock) {
  auto slot = typing_counter::make_key_counter_slot();
  EXPECT_EQ(slot->name(), "key counter");
  EXPECT_FALSE(slot->snapshot().has_value());
}

}  // namespace
