// The task runtime's stop: running tasks finish, the rest are dropped and
// their calls answered, and nothing waits on a UI loop that has stopped.
#include "shell/task_runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/stoppable_thread.hpp"
#include "shell/invoke.hpp"
#include "support/test_app.hpp"

namespace {

using test_support::ReplyCapture;
using test_support::TestApp;

const std::string kQuitting(shell::kQuittingError);
constexpr auto kBound = std::chrono::seconds(10);

TEST(TaskRuntime, StopFinishesRunningTasksAndDropsTheRest) {
  shell::TaskRuntime tasks(1);
  std::promise<void> started;
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  ReplyCapture running;
  tasks.spawn([&, reply = running.reply(), opened] {
    started.set_value();
    opened.wait();
    reply.resolve("finished");
  });
  started.get_future().wait();
  std::atomic<int> queued_runs{0};
  std::vector<ReplyCapture> queued(3);
  for (const ReplyCapture& r : queued)
    tasks.spawn([&queued_runs, reply = r.reply()] {
      ++queued_runs;
      reply.resolve(nullptr);
    });

  auto stopped = std::async(std::launch::async, [&] { tasks.stop(); });
  // The queued calls are answered while the running task still holds stop.
  for (const ReplyCapture& r : queued) ASSERT_TRUE(r.wait());
  for (const ReplyCapture& r : queued) EXPECT_EQ(r.error(), kQuitting);
  EXPECT_FALSE(running.answered());
  gate.set_value();
  ASSERT_EQ(stopped.wait_for(kBound), std::future_status::ready);
  EXPECT_EQ(running.value(), "finished");
  EXPECT_EQ(queued_runs.load(), 0);

  ReplyCapture late;
  tasks.spawn([reply = late.reply()] { reply.resolve("ran after stop"); });
  ASSERT_TRUE(late.answered());
  EXPECT_EQ(late.error(), kQuitting);
}

// A task that does not end holds the stop no longer than its bound: the
// worker is let go with a line on standard error, and what it still
// reaches is its own, so the runtime may go first.
TEST(TaskRuntime, AWorkerHeldPastTheBoundIsLetGoAndTheStopSaysSo) {
  auto tasks = std::make_unique<shell::TaskRuntime>(1);
  std::promise<void> started;
  auto gate = std::make_shared<std::promise<void>>();
  std::shared_future<void> opened = gate->get_future().share();
  auto ran_on = std::make_shared<std::atomic<bool>>(false);
  tasks->spawn([&started, opened, ran_on] {
    started.set_value();
    opened.wait();
    ran_on->store(true);
  });
  started.get_future().wait();
  const int let_go = platform::threads_let_go();
  testing::internal::CaptureStderr();
  tasks->stop(std::chrono::milliseconds(20));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Marevo: the task worker did not end within 20 ms; exiting without it\n");
  EXPECT_EQ(platform::threads_let_go(), let_go + 1);
  EXPECT_FALSE(ran_on->load());
  tasks.reset();
  gate->set_value();
}

// A call handed to a task that answers through the UI loop, the way an
// asynchronous command carries its result back, and a task that waits for
// the loop to run something for it.
TEST(TaskRuntime, TasksThatNeedTheLoopAfterItStoppedAreAnsweredAndEnd) {
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  std::atomic<int> waits_ended{0};
  auto app = std::make_unique<TestApp>([opened, &waits_ended](shell::App& a, shell::Invoke& call) {
    a.spawn([&a, opened, &waits_ended, reply = call.reply] {
      opened.wait();
      // The loop's closure holds the only promise; the task keeps the future.
      auto done = std::make_shared<std::promise<void>>();
      std::future<void> ran = done->get_future();
      a.post([done = std::move(done), reply] {
        reply.resolve("answered on the loop");
        done->set_value();
      });
      // Refused or dropped, the closure's promise is broken and the wait ends.
      try {
        ran.get();
      } catch (const std::future_error&) {
      }
      ++waits_ended;
    });
    return true;
  });
  std::vector<ReplyCapture> calls(3);
  for (const ReplyCapture& r : calls) app->handle_call("main", true, base::Json{{"cmd", "vault_get_state"}}, r.reply());
  app->request_exit(0);
  app->run_posted();
  ASSERT_EQ(app->quit_code(), 0);
  gate.set_value();

  for (const ReplyCapture& r : calls) {
    ASSERT_TRUE(r.wait());
    EXPECT_EQ(r.error(), kQuitting);
  }
  auto ended = std::async(std::launch::async, [&] { app.reset(); });
  ASSERT_EQ(ended.wait_for(kBound), std::future_status::ready) << "the task runtime's stop waited on the loop";
  EXPECT_EQ(waits_ended.load(), 3);
}

TEST(App, PostsAndEventsAfterTheLoopQuitAreRefused) {
  TestApp app;
  app.open("main");
  app.listen("main", "ping");
  bool ran = false;
  ReplyCapture queued;
  app.request_exit(0);
  ASSERT_TRUE(app.post([&ran, reply = queued.reply()] {
    ran = true;
    reply.resolve(nullptr);
  }));
  // The exit runs first; what waited behind it is dropped and answered.
  EXPECT_EQ(app.run_posted(), 1u);
  EXPECT_EQ(app.quit_code(), 0);
  EXPECT_EQ(queued.error(), kQuitting);

  EXPECT_FALSE(app.post([&ran] { ran = true; }));
  base::Status emitted = app.emit("ping", 1, shell::EmitTarget::all());
  ASSERT_FALSE(emitted);
  EXPECT_EQ(emitted.error(), kQuitting);
  app.request_exit(0);
  EXPECT_EQ(app.run_posted(), 0u);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(app.delivered().empty());
}

}  // namespace
