#pragma once
// A small thread pool for asynchronous commands and blocking work, started
// on first use.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace shell {

class TaskRuntime {
 public:
  explicit TaskRuntime(unsigned workers = 4) : size_(workers) {}
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  void spawn(std::function<void()> task);
  bool started() const;
  // Lets running tasks finish and joins the workers. Tasks not yet begun and
  // later spawns are dropped unrun, so the program's end waits for no
  // queue; a call a dropped task carries is still answered (see Reply).
  void stop();

 private:
  void work();
  unsigned size_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

}  // namespace shell
