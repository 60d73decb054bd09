#include "shell/loop_queue.hpp"

#include <utility>

namespace shell {

bool LoopQueue::push(std::function<void()> closure) {
  {
    std::lock_guard<std::mutex> g(mutex_);
    if (!closed_) {
      closures_.push_back(std::move(closure));
      wake_.notify_one();
      return true;
    }
  }
  // Destroyed outside the lock: what it holds may answer a call, and that
  // answer may post again.
  closure = nullptr;
  return false;
}

std::function<void()> LoopQueue::take() {
  std::lock_guard<std::mutex> g(mutex_);
  if (closures_.empty()) return {};
  std::function<void()> next = std::move(closures_.front());
  closures_.pop_front();
  return next;
}

std::function<void()> LoopQueue::wait_take() {
  std::unique_lock<std::mutex> lk(mutex_);
  wake_.wait(lk, [this] { return closed_ || !closures_.empty(); });
  if (closures_.empty()) return {};
  std::function<void()> next = std::move(closures_.front());
  closures_.pop_front();
  return next;
}

void LoopQueue::close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> g(mutex_);
    closed_ = true;
    dropped.swap(closures_);
    wake_.notify_all();
  }
  // One at a time, in order, outside the lock (see push).
  while (!dropped.empty()) dropped.pop_front();
}

bool LoopQueue::closed() const {
  std::lock_guard<std::mutex> g(mutex_);
  return closed_;
}

std::size_t LoopQueue::waiting() const {
  std::lock_guard<std::mutex> g(mutex_);
  return closures_.size();
}

}  // namespace shell
