#pragma once
// The busy flag of tank-mode switches: one tier switch, view-mode change or
// desktop-layer enter or leave at a time.
#include <atomic>
#include <optional>

#include "base/result.hpp"
#include "desktop/state.hpp"

namespace desktop {

inline constexpr const char* kModeSwitchBusy = "正在切换鱼缸模式";

// Holds the flag from a successful begin until it goes out of scope.
class TankModeSwitch {
 public:
  TankModeSwitch(const TankModeSwitch&) = delete;
  TankModeSwitch& operator=(const TankModeSwitch&) = delete;
  TankModeSwitch(TankModeSwitch&& other) noexcept : busy_(other.busy_) { other.busy_ = nullptr; }
  ~TankModeSwitch() {
    if (busy_) busy_->store(false);
  }

  // Takes the flag, or fails with "正在切换鱼缸模式" and leaves it to its
  // holder.
  static base::Result<TankModeSwitch> begin(State& state) {
    if (state.busy.exchange(true)) return base::Result<TankModeSwitch>::failure(kModeSwitchBusy);
    return TankModeSwitch(&state.busy);
  }

 private:
  explicit TankModeSwitch(std::atomic<bool>* busy) : busy_(busy) {}
  std::atomic<bool>* busy_;
};

}  // namespace desktop
