/*
 * Checks how a command is found by its name, run, and answered through the reply of its call. The
 * tests add bodies to a registry, dispatch an invoke and read the answer from a ReplyCapture. When
 * no body has the name, dispatch returns false and leaves the call to its caller; otherwise the
 * body's result resolves or rejects it. Some commands are answered before dispatch returns and
 * others by a task on another thread, which the tests hold back with a gate and then wait for. The
 * rest covers the caller checks, faulty registration and the capture itself.
 */
#include "commands/dispatcher.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>

#include "commands/caller_checks.hpp"
#include "support/test_app.hpp"

namespace {

using base::Json;
using commands::CommandCall;
using commands::CommandRegistry;
using test_support::make_invoke;
using test_support::ReplyCapture;
using test_support::TestApp;

using JsonResult = base::Result<Json>;

JsonResult failure(const std::string& error) { return JsonResult::failure(error); }

// A body shaped like the tray fish count: read, return the reading's
// failure, check the caller, then change something.
CommandRegistry::Body fish_count_body(int& changes) {
  // Holds the counter by reference, so the counter has to outlive the registry that keeps this
  // body.
  return [&changes](CommandCall& call) -> JsonResult {
    auto count = call.args.uint8("count");
    // Comes before *count is used, because a failed read leaves the optional empty.
    if (call.args.failed()) return failure(call.args.error());
    // The reader lets 0 to 255 through, and the command's own limit is 50. So 51 gives this error,
    // while 256 gives the reader's.
    if (*count > 50) return failure("invalid_fish_count");
    // The last check before the change, so a refused window leaves the counter alone. It uses the
    // same text as the range check, and the page cannot tell the two apart.
    if (auto s = commands::require_window(call.window, "main", "invalid_fish_count"); !s) return failure(s.error());
    ++changes;
    return Json(nullptr);
  };
}

class DispatcherTest : public ::testing::Test {
 protected:
  // Dispatches and answers what the dispatcher returned.
  bool dispatch(shell::Invoke& invoke) { return commands::dispatch_command(registry, app, invoke); }

  TestApp app;
  CommandRegistry registry;
};

TEST_F(DispatcherTest, SyncRowAnswersBeforeReturning) {
  std::string seen_window;
  registry.add("get_language", [&](CommandCall& call) -> JsonResult {
    // Copied into a string of the test, since the label belongs to the call and is compared after
    // it has ended.
    seen_window = std::string(call.window);
    EXPECT_EQ(&call.app, &app);
    return Json::array({"de", true});
  });
  ReplyCapture reply;
  shell::Invoke invoke = make_invoke("get_language", Json::object(), "studio", reply.reply());
  ASSERT_TRUE(dispatch(invoke));
  ASSERT_TRUE(reply.answered());
  EXPECT_TRUE(reply.ok());
  EXPECT_EQ(reply.value(), Json::array({"de", true}));
  // The answer came on the thread that called dispatch, which shows the body ran in place.
  EXPECT_EQ(reply.thread(), std::this_thread::get_id());
  EXPECT_EQ(seen_window, "studio");
}

TEST_F(DispatcherTest, OperationErrorReachesThePageUnchanged) {
  registry.add("vault_open_pack", [](CommandCall& call) -> JsonResult {
    // The value is not needed; what counts is whether reading it failed, which the next line asks.
    call.args.string("packId");
    if (call.args.failed()) return failure(call.args.error());
    return failure("catalog_sealed");
  });
  struct Case {
    Json args;
    std::string error;
  };
  // The body's own failure and the reader's reach the page by the same path, as bare text with
  // nothing added.
  const Case cases[] = {
      {Json{{"packId", "starter"}}, "catalog_sealed"},
      {Json::object(), "command vault_open_pack missing required argument `packId`"},
  };
  for (const Case& c : cases) {
    ReplyCapture reply;
    shell::Invoke invoke = make_invoke("vault_open_pack", c.args, "main", reply.reply());
    ASSERT_TRUE(dispatch(invoke));
    EXPECT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), c.error);
  }
}

TEST_F(DispatcherTest, NamesMatchExactlyOrNotAtAll) {
  int runs = 0;
  registry.add("get_tank_state", [&](CommandCall&) -> JsonResult {
    ++runs;
    return Json(nullptr);
  });
  // Near misses in case, spaces, length, a line break and a hyphen, then the empty name, and last
  // a real command that has no body in this registry.
  const char* names[] = {"Get_tank_state", "GET_TANK_STATE",   "get_tank_state ", " get_tank_state",
                         "get_tank_stat",  "get_tank_state\n", "get-tank-state",  "",
                         "set_tank_tier" /* routed, not registered */};
  for (const char* name : names) {
    SCOPED_TRACE(std::string("[") + name + "]");
    ReplyCapture reply;
    shell::Invoke invoke = make_invoke(name, Json{{"k", 1}}, "main", reply.reply());
    EXPECT_FALSE(dispatch(invoke));
    EXPECT_FALSE(reply.answered());
    EXPECT_EQ(invoke.command, name);
    // Name and arguments must be unchanged when dispatch returns false, because the caller goes on
    // to use them.
    EXPECT_EQ(invoke.args, (Json{{"k", 1}}));
    // The call is still the shell's to answer.
    invoke.reply.reject("not found");
    EXPECT_EQ(reply.error(), "not found");
  }
  // Compared after the whole list, so a single lenient match would show.
  EXPECT_EQ(runs, 0);
}

TEST_F(DispatcherTest, ArgumentsAreReadBeforeTheCallerCheck) {
  int changes = 0;
  registry.add("set_tray_fish_count", fish_count_body(changes));
  struct Case {
    const char* window;
    Json args;
    std::optional<std::string> error;  // nothing: resolved with null
  };
  const std::string invalid = "invalid argument `count` for command set_tray_fish_count: ";
  // 50 and 51 lie on either side of the body's limit, 256 is stopped earlier by the reader. From
  // "studio" a count of 5 reads well and fails at the window check.
  const Case cases[] = {
      {"main", Json{{"count", 50}}, std::nullopt},
      {"main", Json{{"count", 51}}, "invalid_fish_count"},
      {"main", Json{{"count", 256}}, invalid + "expected an integer from 0 to 255, got 256"},
      {"main", Json{{"count", -1}}, invalid + "expected an integer from 0 to 255, got -1"},
      {"main", Json{{"count", 2.5}}, invalid + "expected an integer from 0 to 255, got 2.5"},
      {"studio", Json{{"count", 5}}, "invalid_fish_count"},
      // A refused window with an unreadable argument gets the argument error.
      {"studio", Json{{"count", 256}}, invalid + "expected an integer from 0 to 255, got 256"},
      {"studio", Json::object(), "command set_tray_fish_count missing required argument `count`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window) + " " + c.args.dump());
    // The counter runs on through the rows, so each row is measured against its own start.
    const int before = changes;
    ReplyCapture reply;
    shell::Invoke invoke = make_invoke("set_tray_fish_count", c.args, c.window, reply.reply());
    ASSERT_TRUE(dispatch(invoke));
    ASSERT_TRUE(reply.answered());
    if (c.error) {
      EXPECT_EQ(reply.error(), *c.error);
      // A refusal has to leave the state as it was, not only report an error.
      EXPECT_EQ(changes, before);
    } else {
      EXPECT_TRUE(reply.ok());
      EXPECT_EQ(reply.value(), Json(nullptr));
      EXPECT_EQ(changes, before + 1);
    }
  }
}

TEST_F(DispatcherTest, ByteBodyRefusedOnlyByCommandsWithArguments) {
  registry.add("get_wallpaper_mode", [](CommandCall&) -> JsonResult { return Json(false); });
  registry.add("set_click_through", [](CommandCall& call) -> JsonResult {
    call.args.boolean("enabled");
    if (call.args.failed()) return failure(call.args.error());
    return Json(nullptr);
  });
  for (const char* name : {"get_wallpaper_mode", "set_click_through"}) {
    ReplyCapture reply;
    shell::Invoke invoke = make_invoke(name, Json::object(), "main", reply.reply());
    // Turns the JSON call into one with a byte body. The command without arguments does not
    // notice, and the other fails at its first read.
    invoke.byte_body = true;
    invoke.bytes = "raw";
    ASSERT_TRUE(dispatch(invoke));
    if (std::string(name) == "get_wallpaper_mode") {
      EXPECT_TRUE(reply.ok());
    } else {
      EXPECT_EQ(reply.error(), "command set_click_through expects a JSON object of arguments, not a byte body");
    }
  }
}

TEST_F(DispatcherTest, AsyncRowIsAnsweredByItsTask) {
  std::promise<void> gate;
  // Shared, because the three tasks wait on the same gate and the body holds its own copy of the
  // future.
  std::shared_future<void> opened = gate.get_future().share();
  // Atomic, since the tasks may run at the same time on different threads.
  std::atomic<int> runs{0};
  // The body waits until dispatch has returned, then reads its arguments.
  const std::thread::id test_thread = std::this_thread::get_id();
  registry.add("toggle_studio", [&, opened](CommandCall& call) -> JsonResult {
    // Run in place, the body must not wait for a gate only opened later.
    if (std::this_thread::get_id() == test_thread) return failure("ran inside dispatch");
    // Arguments are read after the gate, that is after dispatch has returned, so the task must
    // have what it needs with it.
    opened.wait();
    ++runs;
    auto selected = call.args.optional_string("selected");
    auto force = call.args.optional_boolean("force");
    if (call.args.failed()) return failure(call.args.error());
    return Json{{"selected", selected ? Json(*selected) : Json(nullptr)},
                {"force", force ? Json(*force) : Json(nullptr)}};
  });

  struct Case {
    Json args;
    bool ok;
    Json answer;  // the value, or the error string
  };
  const Case cases[] = {
      {Json::object(), true, Json{{"selected", nullptr}, {"force", nullptr}}},
      {Json{{"selected", "fish-7"}, {"force", true}}, true, Json{{"selected", "fish-7"}, {"force", true}}},
      {Json{{"selected", 7}, {"force", "yes"}}, false,
       "invalid argument `selected` for command toggle_studio: expected a string, got 7"},
  };
  std::vector<ReplyCapture> replies(std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    shell::Invoke invoke = make_invoke("toggle_studio", cases[i].args, "main", replies[i].reply());
    EXPECT_TRUE(dispatch(invoke));
  }
  // Nothing, argument errors included, is answered while the tasks wait.
  for (const ReplyCapture& r : replies) EXPECT_FALSE(r.answered());
  EXPECT_EQ(runs.load(), 0);
  // One call releases all three tasks.
  gate.set_value();

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].args.dump());
    ASSERT_TRUE(replies[i].wait());
    EXPECT_EQ(replies[i].ok(), cases[i].ok);
    // For the refused case value() gives the error text, so one field serves both outcomes. The
    // first unfit argument, "selected", is reported and not "force".
    EXPECT_EQ(replies[i].value(), cases[i].answer);
    EXPECT_NE(replies[i].thread(), std::this_thread::get_id());
  }
  // Each task counts before it answers, so with the three answers in, the number is final.
  EXPECT_EQ(runs.load(), 3);
}

TEST_F(DispatcherTest, AsyncRowTakesTheWholeCall) {
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  const std::thread::id test_thread = std::this_thread::get_id();
  // Gate and thread id are captured by value, so the body does not depend on locals of the test.
  registry.add("publish_fish_glass", [opened, test_thread](CommandCall& call) -> JsonResult {
    if (std::this_thread::get_id() == test_thread) return failure("ran inside dispatch");
    opened.wait();
    // The window label is read after the invoke is gone. A task that kept only a view of it would
    // read freed memory here.
    if (call.window != "main") return Json(nullptr);
    return Json(std::string(call.window));
  });
  ReplyCapture reply;
  {
    shell::Invoke invoke = make_invoke("publish_fish_glass", Json{{"report", {}}}, "main", reply.reply());
    ASSERT_TRUE(dispatch(invoke));
  }  // the caller's message is gone before the task reads it
  // Opened after the block has ended, so the body is sure to run on with the invoke already
  // destroyed.
  gate.set_value();
  ASSERT_TRUE(reply.wait());
  EXPECT_EQ(reply.value(), "main");
}

TEST_F(DispatcherTest, ShellHandlerRoutesPermittedCalls) {
  CommandRegistry routed;
  routed.add("get_wallpaper_mode", [](CommandCall& call) -> JsonResult { return Json(call.window == "studio"); });
  // The handler takes over the registry, so commands have to be added before this line.
  TestApp shell_app(commands::make_command_handler(std::move(routed)));
  ReplyCapture reply;
  // Goes in as a whole message with "cmd" and "args", the way the shell passes it on, and comes
  // out at the registered body with its window label.
  shell_app.handle_call("studio", true, Json{{"cmd", "get_wallpaper_mode"}, {"args", Json::object()}}, reply.reply());
  ASSERT_TRUE(reply.answered());
  EXPECT_EQ(reply.value(), Json(true));

  ReplyCapture missing;
  shell_app.handle_call("studio", true, Json{{"cmd", "is_studio_maximized"}}, missing.reply());
  // Dispatch turns down a name without a body, and the shell answers the call itself with this
  // text.
  EXPECT_EQ(missing.error(), "command is_studio_maximized not found");
}

TEST(CallerChecks, CompareLabelsExactly) {
  struct Case {
    const char* label;
    bool studio;
    bool studio_or_main;
  };
  // A different case, a trailing space, an empty label and a longer one that starts with "main"
  // are all refused.
  const Case cases[] = {
      {"studio", true, true},    {"main", false, true}, {"Studio", false, false},
      {"studio ", false, false}, {"", false, false},    {"mainx", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("[") + c.label + "]");
    base::Status studio = commands::require_studio(c.label);
    base::Status either = commands::require_studio_or_main(c.label);
    EXPECT_EQ(studio.ok(), c.studio);
    EXPECT_EQ(either.ok(), c.studio_or_main);
    // The error is looked at only for a refused label, since an accepted one has none.
    if (!c.studio) {
      EXPECT_EQ(studio.error(), "studio_only");
    }
    if (!c.studio_or_main) {
      EXPECT_EQ(either.error(), "studio_or_main_only");
    }
  }
  EXPECT_TRUE(commands::require_window("studio", "studio", "只允许工作台最小化自身"));
  base::Status refused = commands::require_window("main", "studio", "只允许工作台最小化自身");
  ASSERT_FALSE(refused);
  // The text comes from the caller of the check and must return byte for byte, here in UTF-8
  // outside ASCII.
  EXPECT_EQ(refused.error(), "只允许工作台最小化自身");
}

TEST(CommandRegistryDeathTest, RegistrationFaultsEndTheProcess) {
  // In this style the child process starts the test program afresh instead of forking in the
  // middle of it, which matters when earlier tests have used threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto body = [](CommandCall&) -> JsonResult { return Json(nullptr); };
  // The block runs in the child, and its error output is matched against the text given last. The
  // registry is made inside, so nothing of it reaches this process.
  EXPECT_DEATH(
      {
        CommandRegistry r;
        r.add("no_such_command", body);
      },
      "no routed command is named no_such_command");
  // The first add must pass, since the same name is fine once. The expected text makes sure the
  // process ended at the second.
  EXPECT_DEATH(
      {
        CommandRegistry r;
        r.add("quit_app", body);
        r.add("quit_app", body);
      },
      "command quit_app registered twice");
  // Registration compares names by case as dispatch does, so a misspelt command ends the process
  // at start and does not stay unreachable.
  EXPECT_DEATH(
      {
        CommandRegistry r;
        r.add("Quit_app", body);
      },
      "no routed command");
}

// The tests' reply capture: reading a call nobody answered is a failure,
// never an empty refusal a test could pass on.
TEST(ReplyCapture, ReadingAnUnansweredCallFailsTheTest) {
  static const ReplyCapture unanswered;
  // The macro catches the failure that the read reports and passes only if there is exactly one,
  // non-fatal and with this text. A read that quietly returned something would fail here.
  EXPECT_NONFATAL_FAILURE((void)unanswered.ok(), "the call was never answered");
  EXPECT_NONFATAL_FAILURE((void)unanswered.error(), "the call was never answered");
  EXPECT_NONFATAL_FAILURE((void)unanswered.value(), "the call was never answered");
  // Asking whether an answer came is allowed at any time and reports no failure, which is why the
  // other tests can use it before the answer.
  EXPECT_FALSE(unanswered.answered());
}

}  // namespace
