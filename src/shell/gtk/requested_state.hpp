#pragma once
// A window state the shell asked the window manager for and has not heard
// back about. X11 reports a maximise or a restore some time after the
// request, so reading the state at once would give the old one: the
// request is the answer until the manager reports the state, or until the
// wait is long enough to say it refused.
#include <chrono>
#include <optional>

namespace shell {

class RequestedState {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kWait{500};

  void request(bool wanted, Clock::time_point now) {
    wanted_ = wanted;
    since_ = now;
  }
  // The window manager reported the state.
  void settled() { wanted_.reset(); }

  bool answer(bool reported, Clock::time_point now) const {
    if (wanted_ && now >= since_ && now - since_ < kWait) return *wanted_;
    return reported;
  }

 private:
  std::optional<bool> wanted_;
  Clock::time_point since_{};
};

}  // namespace shell
