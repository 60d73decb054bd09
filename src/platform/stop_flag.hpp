#pragma once
// A flag set once to ask a thread to end, which also wakes it from its
// waits.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

class StopFlag {
 public:
  void raise() {
    {
      std::lock_guard<std::mutex> g(mutex_);
      set_ = true;
    }
    wake_.notify_all();
  }
  bool is_set() {
    std::lock_guard<std::mutex> g(mutex_);
    return set_;
  }
  // Sleeps up to `d`; true when the flag is (or became) set.
  bool wait_for(std::chrono::milliseconds d) {
    std::unique_lock<std::mutex> l(mutex_);
    return wake_.wait_for(l, d, [this] { return set_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool set_ = false;
};

}  // namespace platform
