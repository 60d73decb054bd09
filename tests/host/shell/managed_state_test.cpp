// Process-wide state registered by type before the event loop starts.
#include "shell/managed_state.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The default of 7 lets a lookup show that it reached a constructed object.
struct Probe {
  int value = 7;
};

TEST(ManagedStatesDeathTest, UnregisteredLookupAndSecondRegistrationEndTheProcess) {
  // This style starts the test binary afresh for each death check instead of relying on a bare
  // fork, which is risky once other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in a child process, so the states are built inside it and the parent lives on.
  EXPECT_DEATH(
      {
        shell::ManagedStates states;
        states.get<Probe>();
      },
      "managed state read before it was registered");
  EXPECT_DEATH(
      {
        shell::ManagedStates states;
        states.manage(std::make_unique<Probe>());
        states.manage(std::make_unique<Probe>());
      },
      "managed state registered twice");
}

TEST(ManagedStates, LookupByTypeGivesTheRegisteredObject) {
  shell::ManagedStates states;
  Probe& registered = states.manage(std::make_unique<Probe>());
  // Comparing addresses proves that the lookup returns the registered object itself and not a
  // copy.
  EXPECT_EQ(&states.get<Probe>(), &registered);
  EXPECT_EQ(states.get<Probe>().value, 7);
}

}  // namespace
