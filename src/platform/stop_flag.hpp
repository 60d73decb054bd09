#pragma once
// A flag set once to ask a thread to end, which also wakes it from its
// waits. It counts the waits it cut short, so a test can show that a stop
// ended a thread's sleep rather than the sleep running out.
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
    const auto until = std::chrono::steady_clock::now() + d;
    while (!set_) {
      if (wake_.wait_until(l, until) == std::cv_status::timeout) return set_;
    }
    ++cut_short_;
    return true;
  }
  // The waits that ended because the flag was set before their time ran out.
  int waits_cut_short() {
    std::lock_guard<std::mutex> g(mutex_);
    return cut_short_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool set_ = false;
  int cut_short_ = 0;
};

}  // namespace platform
