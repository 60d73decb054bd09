/*
 * A key source that reports no keys: run ignores its handler and blocks until stop is called.
 */
#include <condition_variable>
#include <mutex>

#include "platform/key_source.hpp"

namespace platform {
namespace {

class SilentKeySource final : public KeySource {
 public:
  base::Status install() override { return base::Status::success(); }
  void run(const std::function<void(const KeyEvent&)>&) override {
    std::unique_lock<std::mutex> lock(mutex_);
    // The flag stays set, so a stop that comes before run makes run return at once; the predicate
    // also absorbs spurious wakeups.
    stopped_cv_.wait(lock, [&] { return stopped_; });
  }
  void stop() override {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    stopped_cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable stopped_cv_;
  bool stopped_ = false;
};

}  // namespace

std::unique_ptr<KeySource> make_silent_key_source() { return std::make_unique<SilentKeySource>(); }

}  // namespace platform
