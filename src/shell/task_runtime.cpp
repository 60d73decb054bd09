#include "shell/task_runtime.hpp"

#include <algorithm>
#include <chrono>
#include <string>

#include "base/fatal.hpp"

namespace shell {

TaskRuntime::~TaskRuntime() { stop(); }

void TaskRuntime::stop(std::chrono::milliseconds bound) {
  std::vector<platform::StoppableThread> threads;
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> g(queue_->mutex);
    queue_->stopping = true;
    threads.swap(threads_);
    dropped.swap(queue_->tasks);
  }
  queue_->wake.notify_all();
  // Outside the lock: a dropped task answers its call, which may spawn or post.
  dropped.clear();
  // One bound for all of them: workers held one after another must not
  // add up to a wait of their number times the bound.
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (auto& t : threads) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (!t.stop_and_join_within(std::max(left, std::chrono::milliseconds(0))))
      platform::say_exiting_without("task worker", bound);
  }
}

bool TaskRuntime::started() const {
  std::lock_guard<std::mutex> g(queue_->mutex);
  return !threads_.empty();
}

void TaskRuntime::spawn(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> g(queue_->mutex);
    if (!queue_->stopping) {
      if (threads_.empty()) {
        for (unsigned i = 0; i < size_; ++i) {
          auto worker = platform::start_stoppable_thread(
              "marevo-task-" + std::to_string(i),
              [queue = queue_](const std::shared_ptr<platform::StopFlag>&) { work(*queue); });
          if (!worker) base::fatal("cannot start a task worker: " + worker.error());
          threads_.push_back(std::move(worker.value()));
        }
      }
      queue_->tasks.push_back(std::move(task));
      queue_->wake.notify_one();
      return;
    }
  }
  // Refused after stop; dropped outside the lock (see stop).
  task = nullptr;
}

void TaskRuntime::work(Queue& queue) {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lk(queue.mutex);
      queue.wake.wait(lk, [&queue] { return queue.stopping || !queue.tasks.empty(); });
      if (queue.tasks.empty()) return;
      task = std::move(queue.tasks.front());
      queue.tasks.pop_front();
    }
    task();
  }
}

}  // namespace shell
