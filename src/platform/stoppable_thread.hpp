#pragma once
// The one way the host starts a background thread: named, given a stop
// flag that cuts its waits short, and stopped and joined by whoever holds
// it before the program ends (dropping the handle does the same). A thread
// whose work ends some other way (a source it reads from, a channel) is
// told so by its owner before the join.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "base/result.hpp"
#include "platform/stop_flag.hpp"

namespace platform {

// Starts `body` on a new system thread, or answers the system's reason.
using ThreadStart = std::function<base::Result<std::thread>(std::function<void()> body)>;
base::Result<std::thread> start_system_thread(std::function<void()> body);

// The body gets the flag shared, so work it hands on can still see it
// after the thread ended.
using StoppableBody = std::function<void(const std::shared_ptr<StopFlag>& stop)>;

class StoppableThread;

// Set by a thread as its last step, so its owner can wait for it with a
// bound.
struct ThreadEnd {
  std::mutex mutex;
  std::condition_variable changed;
  bool ended = false;
};

// Starts `body` on a thread named `name` (see set_thread_name); the text of
// a failed start, with nothing run.
base::Result<StoppableThread> start_stoppable_thread(const std::string& name, StoppableBody body,
                                                     const ThreadStart& start = start_system_thread);

class StoppableThread {
 public:
  StoppableThread() = default;
  StoppableThread(StoppableThread&&) = default;
  StoppableThread& operator=(StoppableThread&& other) noexcept;
  ~StoppableThread() { stop_and_join(); }

  bool running() const { return thread_.joinable(); }
  // Raises the flag without waiting; stop_and_join still has to follow.
  void request_stop();
  bool stop_requested() const;
  // The waits on its flag that a stop cut short (see StopFlag); kept after
  // the join.
  int waits_cut_short() const { return stop_ ? stop_->waits_cut_short() : 0; }
  // Asks the thread to end and waits for it; nothing when there is none.
  void stop_and_join();
  // The same, waiting no longer than `bound`: a thread still running then
  // is let go (detached, counted by threads_let_go) and false answered.
  // What it still uses must be its own (shared) or outlive the process.
  bool stop_and_join_within(std::chrono::milliseconds bound);

  std::thread::id get_id() const { return thread_.get_id(); }
  std::thread::native_handle_type native_handle() { return thread_.native_handle(); }

 private:
  friend base::Result<StoppableThread> start_stoppable_thread(const std::string&, StoppableBody, const ThreadStart&);
  StoppableThread(std::thread thread, std::shared_ptr<StopFlag> stop, std::shared_ptr<ThreadEnd> end);

  std::thread thread_;
  std::shared_ptr<StopFlag> stop_;
  std::shared_ptr<ThreadEnd> end_;
};

// How long the exit waits for each of the host's threads to end.
inline constexpr std::chrono::milliseconds kExitJoinWait{3000};

// At exit: stops and joins `thread`, waiting no longer than `bound`. Past
// it the thread is let go, a line on standard error says so ("the <what>
// did not end within <bound> ms; exiting without it") and false is
// answered: the exit goes on. True at once without a thread.
bool join_at_exit(StoppableThread& thread, std::string_view what, std::chrono::milliseconds bound = kExitJoinWait);

// The line join_at_exit writes, for an owner that waits in its own way.
void say_exiting_without(std::string_view what, std::chrono::milliseconds bound);

// How many threads this process has let go so far. Once any has, the
// program ends without taking down the state they may still reach.
int threads_let_go();

}  // namespace platform
