#include "shell/task_runtime.hpp"

#include <string>

#include "platform/threads.hpp"

namespace shell {

TaskRuntime::~TaskRuntime() { stop(); }

void TaskRuntime::stop() {
  std::vector<std::thread> threads;
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> g(mutex_);
    stopping_ = true;
    threads.swap(threads_);
    dropped.swap(queue_);
  }
  wake_.notify_all();
  // Outside the lock: a dropped task answers its call, which may spawn or post.
  dropped.clear();
  for (auto& t : threads) t.join();
}

bool TaskRuntime::started() const {
  std::lock_guard<std::mutex> g(mutex_);
  return !threads_.empty();
}

void TaskRuntime::spawn(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> g(mutex_);
    if (!stopping_) {
      if (threads_.empty()) {
        for (unsigned i = 0; i < size_; ++i)
          threads_.emplace_back([this, i] {
            platform::set_thread_name("marevo-task-" + std::to_string(i));
            work();
          });
      }
      queue_.push_back(std::move(task));
      wake_.notify_one();
      return;
    }
  }
  // Refused after stop; dropped outside the lock (see stop).
  task = nullptr;
}

void TaskRuntime::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lk(mutex_);
      wake_.wait(lk, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

}  // namespace shell
