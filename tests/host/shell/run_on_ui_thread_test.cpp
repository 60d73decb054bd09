/*
 * Checks how a call made on another thread is run by the UI thread and its answer handed back. The
 * test's own thread plays the UI thread: a std::async task makes the call and blocks, while the
 * test runs the waiting closures by hand with run_posted(). Each test that drains the queue for a
 * task must therefore first wait until the task's closure is in it. Once the loop has quit, the
 * call returns an error instead of blocking.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "support/test_app.hpp"

namespace {

using Answer = base::Result<std::string>;

// Waits until `n` closures wait on the test's UI thread.
bool wait_for_posted(test_support::TestApp& app, std::size_t n) {
  // The deadline turns a closure that never arrives into a failed assertion instead of an endless
  // loop.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (app.posted_count() < n) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(RunOnUiThread, FromATaskTheUiThreadRunsItAndTheTaskGetsTheAnswer) {
  test_support::TestApp app;
  const std::thread::id ui = std::this_thread::get_id();
  std::atomic<bool> ran_on_ui{false};
  auto task = std::async(std::launch::async, [&] {
    return app.call_on_ui_thread<Answer>([&]() -> Answer {
      ran_on_ui = std::this_thread::get_id() == ui;
      return std::string("done");
    });
  });
  // Without this wait run_posted() could find the queue still empty, and task.get() would then
  // block for good.
  ASSERT_TRUE(wait_for_posted(app, 1));
  EXPECT_EQ(app.run_posted(), 1u);
  Answer answer = task.get();
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer.value(), "done");
  EXPECT_TRUE(ran_on_ui);
}

TEST(RunOnUiThread, OnTheUiThreadItRunsAtOnce) {
  test_support::TestApp app;
  // Nobody drains the queue here, so a call that posted and waited on its own thread would never
  // return.
  Answer answer = app.call_on_ui_thread<Answer>([] { return Answer::failure("refused"); });
  EXPECT_EQ(answer.error(), "refused");
  EXPECT_EQ(app.posted_count(), 0u);
}

TEST(RunOnUiThread, AStoppedLoopAnswersTheQuittingTextInsteadOfHanging) {
  // Stopped before the call.
  {
    test_support::TestApp app;
    app.request_exit(0);
    app.run_posted();
    ASSERT_TRUE(app.quit_code().has_value());
    bool ran = false;
    auto task = std::async(std::launch::async, [&] { return app.run_on_ui_thread([&] { ran = true; }); });
    ASSERT_EQ(task.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(task.get().error(), "the application is quitting");
    EXPECT_FALSE(ran);
  }
  // Stopping while the call waits: its closure is dropped unrun.
  {
    test_support::TestApp app;
    app.request_exit(0);
    bool ran = false;
    auto task = std::async(std::launch::async, [&] { return app.run_on_ui_thread([&] { ran = true; }); });
    // Two closures: the exit, queued first, and the task's call behind it. Running the exit stops
    // the loop, so the second is dropped.
    ASSERT_TRUE(wait_for_posted(app, 2));
    app.run_posted();
    ASSERT_EQ(task.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(task.get().error(), "the application is quitting");
    EXPECT_FALSE(ran);
  }
}

}  // namespace
