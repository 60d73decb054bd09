#pragma once
// A background thread that only sleeps and posts, with the flag that asks
// it to end and cuts its sleeps short. Whoever holds it stops and joins it
// before the program ends; dropping it does the same.
#include <memory>
#include <thread>
#include <utility>

#include "wallpaper/stop_flag.hpp"

namespace desktop {

class StoppableThread {
 public:
  StoppableThread() = default;
  StoppableThread(std::thread thread, std::shared_ptr<wallpaper::StopFlag> stop)
      : thread_(std::move(thread)), stop_(std::move(stop)) {}
  StoppableThread(StoppableThread&&) = default;
  StoppableThread& operator=(StoppableThread&& other) noexcept {
    stop_and_join();
    thread_ = std::move(other.thread_);
    stop_ = std::move(other.stop_);
    return *this;
  }
  ~StoppableThread() { stop_and_join(); }

  bool running() const { return thread_.joinable(); }
  // Asks the thread to end and waits for it; nothing when there is none.
  void stop_and_join() {
    if (stop_) stop_->raise();
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
  std::shared_ptr<wallpaper::StopFlag> stop_;
};

}  // namespace desktop
