// The records every layer shares: a misused result ends the process instead
// of reading an empty value, and a lock keeps its own name.
#include "base/result.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/guarded.hpp"

namespace {

TEST(ResultDeathTest, ReadingTheWrongSideEndsTheProcess) {
  // The threadsafe style runs the test program afresh for the dying child instead of continuing in
  // a plain fork, which matters once other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Builds a new failed result for each statement, inside the child that is expected to die.
  const auto failed = [] { return base::Result<std::string>::failure("no such fish"); };
  EXPECT_DEATH((void)failed().value(), "Marevo: the value of a failed result was read: no such fish");
  EXPECT_DEATH((void)*failed(), "the value of a failed result was read");
  EXPECT_DEATH((void)failed()->size(), "the value of a failed result was read");
  EXPECT_DEATH((void)base::Status::success().error(), "the error of a successful status was read");
}

TEST(Result, EachSideReadsAsItsOwn) {
  base::Result<std::string> fish("carp");
  ASSERT_TRUE(fish.ok());
  EXPECT_EQ(fish.value(), "carp");
  EXPECT_EQ(fish->size(), 4u);
  // On a Result that succeeded, error() is an empty text, unlike on a successful Status, where
  // reading it ends the process.
  EXPECT_EQ(fish.error(), "");
  const base::Status refused = base::Status::failure("busy");
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "busy");
}

TEST(Guarded, KeepsItsNameAfterTheTextItWasGivenIsGone) {
  auto make = [] {
    // This string is destroyed when make returns, so a Guarded that kept a view of it would read
    // freed memory below.
    std::string name = "tank ";
    name += "state";
    return std::make_unique<base::Guarded<int>>(name, 3);
  };
  auto guarded = make();
  EXPECT_EQ(guarded->name(), "tank state");
  EXPECT_EQ(guarded->snapshot(), 3);
}

}  // namespace
