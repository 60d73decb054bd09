#pragma once
// The closures other threads hand to a UI loop, run in the order given.
// When the loop stops the queue is closed: later closures are refused and
// those still waiting are dropped unrun. A dropped closure releases what it
// holds, so a call it carries is answered (see Reply) and nothing waits on
// a loop that is gone.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace shell {

class LoopQueue {
 public:
  LoopQueue() = default;
  LoopQueue(const LoopQueue&) = delete;
  LoopQueue& operator=(const LoopQueue&) = delete;

  // False once closed; the refused closure is gone when this returns.
  bool push(std::function<void()> closure);
  // The next closure, or an empty one when none waits or the queue is closed.
  std::function<void()> take();
  // Waits for the next closure; an empty one once the queue is closed.
  std::function<void()> wait_take();
  // Refuses every later closure and drops the waiting ones.
  void close();
  bool closed() const;
  std::size_t waiting() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> closures_;
  bool closed_ = false;
};

}  // namespace shell
