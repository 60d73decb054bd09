#include "platform/stoppable_thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>

#include "platform/threads.hpp"

namespace {

using platform::StopFlag;
using platform::StoppableThread;

// Longer than the 15 characters Linux keeps.
constexpr const char* kName = "marevo-test-stoppable";

// Waits an hour unless asked to stop: only the flag can end it in a test.
struct WaitingBody {
  std::promise<void> waiting;
  std::promise<bool> woke;
  std::string name_seen;
  std::shared_ptr<StopFlag> flag_seen;

  platform::StoppableBody body() {
    return [this](const std::shared_ptr<StopFlag>& stop) {
      name_seen = platform::current_thread_name();
      flag_seen = stop;
      waiting.set_value();
      woke.set_value(stop->wait_for(std::chrono::hours(1)));
    };
  }
};

std::string system_thread_name(StoppableThread& thread) {
  char name[32] = {};
  pthread_getname_np(thread.native_handle(), name, sizeof name);
  return name;
}

TEST(StoppableThread, TheBodyRunsUnderItsNameAndAStopEndsItsWait) {
  WaitingBody b;
  std::future<bool> woke = b.woke.get_future();
  auto started = platform::start_stoppable_thread(kName, b.body());
  ASSERT_TRUE(started.ok()) << started.error();
  StoppableThread& thread = started.value();
  b.waiting.get_future().wait();
  EXPECT_TRUE(thread.running());
  EXPECT_EQ(system_thread_name(thread), std::string(kName).substr(0, 15));
  EXPECT_FALSE(thread.stop_requested());

  thread.stop_and_join();
  EXPECT_FALSE(thread.running());
  EXPECT_TRUE(woke.get()) << "the wait ended because of the stop";
  EXPECT_EQ(thread.waits_cut_short(), 1);
  EXPECT_EQ(b.name_seen, kName);
  // Work the body handed on keeps the flag and sees it raised.
  ASSERT_NE(b.flag_seen, nullptr);
  EXPECT_TRUE(b.flag_seen->is_set());
}

// Only a wait the flag ended counts as cut short; one whose time ran out
// does not, even when the flag is raised after it.
TEST(StopFlag, CountsTheWaitsItCutShort) {
  StopFlag flag;
  EXPECT_FALSE(flag.wait_for(std::chrono::milliseconds(1)));
  EXPECT_EQ(flag.waits_cut_short(), 0);
  flag.raise();
  EXPECT_EQ(flag.waits_cut_short(), 0);
  EXPECT_TRUE(flag.wait_for(std::chrono::hours(1))) << "a raised flag ends a wait at once";
  EXPECT_TRUE(flag.wait_for(std::chrono::hours(1)));
  EXPECT_EQ(flag.waits_cut_short(), 2);
  // A handle with no thread behind it has no waits.
  EXPECT_EQ(StoppableThread().waits_cut_short(), 0);
}

// However the handle goes, the body was stopped and has ended when it is
// gone: a thread left running would end the process or outlive its owner.
TEST(StoppableThread, EachWayOfLettingGoStopsAndJoins) {
  struct Case {
    const char* what;
    std::function<void(std::unique_ptr<StoppableThread>&)> let_go;
  };
  const Case cases[] = {
      {"dropped", [](std::unique_ptr<StoppableThread>& t) { t.reset(); }},
      {"replaced", [](std::unique_ptr<StoppableThread>& t) { *t = StoppableThread(); }},
      {"asked first, then dropped",
       [](std::unique_ptr<StoppableThread>& t) {
         t->request_stop();
         EXPECT_TRUE(t->stop_requested());
         t.reset();
       }},
      {"moved out, the new holder dropped",
       [](std::unique_ptr<StoppableThread>& t) {
         StoppableThread taken = std::move(*t);
         EXPECT_FALSE(t->running());
         EXPECT_TRUE(taken.running());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::atomic<bool> ended{false};
    std::promise<void> waiting;
    auto started = platform::start_stoppable_thread(kName, [&](const std::shared_ptr<StopFlag>& stop) {
      waiting.set_value();
      while (!stop->wait_for(std::chrono::hours(1))) {
      }
      ended.store(true);
    });
    ASSERT_TRUE(started.ok()) << started.error();
    auto thread = std::make_unique<StoppableThread>(std::move(started.value()));
    waiting.get_future().wait();
    c.let_go(thread);
    EXPECT_TRUE(ended.load());
  }
}

TEST(StoppableThread, AFailedStartIsItsErrorTextWithNothingRun) {
  bool ran = false;
  int starts = 0;
  const platform::ThreadStart refuse = [&](std::function<void()>) {
    ++starts;
    return base::Result<std::thread>::failure("Resource temporarily unavailable");
  };
  auto started = platform::start_stoppable_thread(
      kName, [&](const std::shared_ptr<StopFlag>&) { ran = true; }, refuse);
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "Resource temporarily unavailable");
  EXPECT_EQ(starts, 1);
  EXPECT_FALSE(ran);
  // A handle with no thread behind it stops as nothing.
  StoppableThread none;
  EXPECT_FALSE(none.running());
  EXPECT_FALSE(none.stop_requested());
  none.stop_and_join();
}

}  // namespace
