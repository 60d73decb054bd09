// The exit never waits without a bound for the host's threads: one held
// past it is let go with a line on standard error, and the exit goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/run_events.hpp"
#include "desktop/state.hpp"
#include "economy/typing_counter/typing_counter.hpp"
#include "platform/stoppable_thread.hpp"
#include "support/tank_fixture.hpp"
#include "updater/updater_state.hpp"

namespace {

using namespace std::chrono_literals;

// Holds a thread, whatever its stop flag says, until released.
struct Hold {
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;

  void wait() {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate makes the order irrelevant. If release() ran before the thread got here,
    // `released` is already true and the wait returns at once; a spurious wake-up finds it false
    // and sleeps again.
    changed.wait(lock, [this] { return released; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex);
    // Set under the mutex that wait() checks it under, so the change cannot fall between a
    // waiter's check and its sleep, where the notification would be lost.
    released = true;
    changed.notify_all();
  }
  bool is_released() {
    std::lock_guard<std::mutex> lock(mutex);
    return released;
  }
};

// A thread that ends only when `hold` is released; it touches nothing else.
platform::StoppableThread held_thread(const std::shared_ptr<Hold>& hold) {
  // The lambda keeps its own shared_ptr, because a thread that was let go may still be inside
  // wait() when the test drops its pointer. The stop flag parameter is ignored, so asking this
  // thread to stop has no effect.
  auto started =
      platform::start_stoppable_thread("held", [hold](const std::shared_ptr<platform::StopFlag>&) { hold->wait(); });
  // EXPECT and not ASSERT, since a failed ASSERT returns without a value and does not compile in a
  // function that returns one.
  EXPECT_TRUE(started.ok());
  return std::move(started.value());
}

// A thread whose body returns at once, so joining it takes next to no time and fits any bound the
// tests use.
platform::StoppableThread ended_thread() {
  auto started = platform::start_stoppable_thread("ended", [](const std::shared_ptr<platform::StopFlag>&) {});
  EXPECT_TRUE(started.ok());
  return std::move(started.value());
}

using Place = std::function<void(shell::App&, platform::StoppableThread)>;

// Key counting with `hook` and `writer` in place of its threads.
void place_key_counter(shell::App& app, platform::StoppableThread hook, platform::StoppableThread writer) {
  auto channel = std::make_shared<typing_counter::WriterChannel>();
  std::promise<std::optional<std::string>> result;
  // Fulfilled before the future is handed over, so whoever reads the result does not block. The
  // value outlives the promise, which is destroyed when this function returns.
  result.set_value(std::nullopt);
  app.state<typing_counter::KeyCounterSlot>().lock()->emplace(
      std::move(hook), nullptr, typing_counter::WriterSender(channel), std::move(writer), result.get_future());
}

class ExitThreads : public test_support::TankFixture {};

TEST_F(ExitThreads, AThreadHeldPastTheBoundIsLetGoAndTheExitSaysSo) {
  struct Case {
    // Used twice: as the trace label and as the exact wording expected in the line on standard
    // error.
    const char* what;
    Place place;
  };
  // Each row puts one held thread in a different slot, so exactly one line and one thread let go
  // are expected per row.
  const Case cases[] = {
      {"render budget thread",
       [](shell::App& app, platform::StoppableThread t) {
         *app.state<desktop::State>().render_budget_thread.lock() = std::move(t);
       }},
      {"wallpaper re-attach thread",
       [](shell::App& app, platform::StoppableThread t) {
         *app.state<desktop::State>().wallpaper_reattach.lock() = std::move(t);
       }},
      {"key count hook",
       [](shell::App& app, platform::StoppableThread t) {
         // The default-constructed writer stands for no thread, which leaves the hook as the only
         // one that can be late. The writer's row does the reverse with a hook that has already
         // ended.
         place_key_counter(app, std::move(t), platform::StoppableThread());
       }},
      {"key count writer",
       [](shell::App& app, platform::StoppableThread t) { place_key_counter(app, ended_thread(), std::move(t)); }},
      {"update schedule thread",
       [](shell::App& app, platform::StoppableThread t) {
         *app.state<updater::UpdaterState>().schedule.lock() = std::move(t);
       }},
      {"update check thread",
       [](shell::App& app, platform::StoppableThread t) {
         *app.state<updater::UpdaterState>().check.lock() = std::move(t);
       }},
      {"update handover thread",
       [](shell::App& app, platform::StoppableThread t) {
         *app.state<updater::UpdaterState>().handover.lock() = std::move(t);
       }},
      {"wait for the replaced program",
       [](shell::App& app, platform::StoppableThread t) {
         *app.state<updater::UpdaterState>().replaced.lock() = std::move(t);
       }},
      {"update leftovers thread",
       [](shell::App& app, platform::StoppableThread t) {
         *app.state<updater::UpdaterState>().leftovers.lock() = std::move(t);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto hold = std::make_shared<Hold>();
    c.place(*app, held_thread(hold));
    // The count goes on growing from row to row, so it is read before each exit and compared as a
    // difference.
    const int let_go = platform::threads_let_go();
    testing::internal::CaptureStderr();
    // The bound is short because each row has to sit it out in full: nine rows take about 180 ms.
    app::stop_threads_at_exit(*app, 20ms);
    const std::string said = testing::internal::GetCapturedStderr();
    // Back while the thread is still held: the exit did not wait for it.
    EXPECT_FALSE(hold->is_released());
    // Compared as a whole, so a message about a second thread would fail the row too.
    EXPECT_EQ(said, "Marevo: the " + std::string(c.what) + " did not end within 20 ms; exiting without it\n");
    EXPECT_EQ(platform::threads_let_go(), let_go + 1);
    // Released only after the checks, so that the abandoned thread can finish and not sleep on for
    // the rest of the test program.
    hold->release();
  }
}

// Threads that end when told are joined quietly, and none is let go.
TEST_F(ExitThreads, ThreadsThatEndAreJoinedWithoutAWord) {
  *state().render_budget_thread.lock() = ended_thread();
  *state().wallpaper_reattach.lock() = ended_thread();
  *app->state<updater::UpdaterState>().check.lock() = ended_thread();
  place_key_counter(*app, ended_thread(), ended_thread());
  const int let_go = platform::threads_let_go();
  testing::internal::CaptureStderr();
  app::stop_threads_at_exit(*app, 20ms);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(platform::threads_let_go(), let_go);
  EXPECT_FALSE(state().render_budget_thread.lock()->running());
  // The exit empties the slot itself; it does not merely join the two threads in it.
  EXPECT_FALSE(app->state<typing_counter::KeyCounterSlot>().lock()->has_value());
}

}  // namespace
