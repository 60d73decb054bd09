/*
 * Checks who gets the sentence shown after an update, and which start-up argument counts as one.
 * The first test runs several window calls against one shared flag; the second tries argument
 * lists, where only an exact match may count.
 */
#include "updater/update_notice.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"

namespace {

using base::Json;

TEST(UpdateNotice, OnlyTheTankWindowAfterAnUpdateGetsTheNoticeAndOnlyOnce) {
  struct Call {
    const char* window;
    Json answer;
  };
  struct Case {
    const char* name;
    bool after_update;
    std::uint8_t language;
    std::vector<Call> calls;
  };
  const Json none = nullptr;
  const std::vector<Case> cases = {
      {"the tank twice", true, 0, {{"main", "Updated to 0.1.2"}, {"main", none}}},
      {"the studio first does not use it up",
       true,
       0,
       {{"studio", none}, {"main", "Updated to 0.1.2"}, {"studio", none}}},
      {"a window of another name", true, 0, {{"Main", none}, {"", none}}},
      {"no update", false, 0, {{"main", none}, {"main", none}}},
      {"in the user's language", true, 1, {{"main", "已更新到 0.1.2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lives through all calls of a row, since it is what makes the second "main" call come back
    // empty; a window that is not the tank must leave it unset.
    std::atomic<bool> taken{false};
    for (const Call& call : c.calls)
      EXPECT_EQ(updater::take_update_notice(call.window, c.after_update, taken, c.language, "0.1.2"), call.answer)
          << call.window;
  }
}

TEST(UpdateNotice, OnlyTheExactArgumentMarksARestartAnywhereOnTheLine) {
  struct Case {
    std::vector<std::string> args;
    bool after_update;
  };
  const std::vector<Case> cases = {
      {{}, false},
      {{"--after-update"}, true},
      {{"--shell=browser", "--after-update"}, true},
      {{"--after-update=1"}, false},
      {{"--After-Update"}, false},
      {{"--after-updat"}, false},
  };
  for (const Case& c : cases) {
    // back() on an empty list is undefined, so the first row needs a name of its own.
    SCOPED_TRACE(c.args.empty() ? "none" : c.args.back());
    EXPECT_EQ(updater::has_after_update_arg(c.args), c.after_update);
  }
}

}  // namespace
