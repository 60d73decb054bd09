// The tank page's frame-rate cap as the tank window reads it.
#include "render_budget/render_budget.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "support/tank_fixture.hpp"

namespace {

using base::Json;

// Joins the test framework with the simulated app; the command has to be registered before any
// test calls it.
class RenderBudget : public ::testing::Test, public test_support::TankHarness {
 protected:
  RenderBudget() { render_budget::register_render_budget_commands(registry); }
};

TEST_F(RenderBudget, IsSixtyUntilComputed) {
  // The stored byte is the budget plus one: 31 reads as 30 and 1 as 0, while 0 means nothing
  // computed yet and reads as 60.
  const std::pair<std::uint8_t, int> cases[] = {{0, 60}, {1, 0}, {31, 30}, {61, 60}};
  for (const auto& [stored, budget] : cases) {
    SCOPED_TRACE(int(stored));
    state().render_budget.store(stored);
    auto reply = call("get_render_budget");
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(reply.value(), Json(budget));
  }
}

}  // namespace
