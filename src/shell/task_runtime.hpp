#pragma once
// A small thread pool for asynchronous commands and blocking work, started
// on first use.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/stoppable_thread.hpp"

namespace shell {

class TaskRuntime {
 public:
  explicit TaskRuntime(unsigned workers = 4) : size_(workers) {}
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  void spawn(std::function<void()> task);
  bool started() const;
  // Lets running tasks finish and joins the workers, all of them waited for
  // no longer than `bound` together (see join_at_exit). Tasks not yet begun and later
  // spawns are dropped unrun, so the program's end waits for no queue; a
  // call a dropped task carries is still answered (see Reply).
  void stop(std::chrono::milliseconds bound = platform::kExitJoinWait);

 private:
  // Shared with the workers, so one let go at the exit never reaches a
  // runtime already gone.
  struct Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
  };
  static void work(Queue& queue);

  unsigned size_;
  std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
  // Under the queue's lock.
  std::vector<platform::StoppableThread> threads_;
};

}  // namespace shell
