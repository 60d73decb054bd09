/*
 * Turns one pass's readings into a frame budget through ordered rules, cheap ones first.
 * decide_budget repeats the early rules itself, so it gives the same answer whether or not its
 * caller asked them before measuring.
 */
#include "render_budget/budget_decision.hpp"

#include "platform/session_state.hpp"
#include "render_budget/occlusion.hpp"

namespace render_budget {
namespace {

bool contains(const ScreenRect& outer, const ScreenRect& inner) {
  // Shared edges count as contained, so a window exactly the monitor's size covers it.
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

}  // namespace

std::optional<int> budget_before_measuring(const PassReadings& r) {
  if (!r.visible || r.iconic) return kStopped;
  // Comes before the session check, so with the mode off a full-screen game doesn't stop a visible
  // tank.
  if (r.power_mode == desktop::PowerMode::off) return kFullRate;
  if (r.notification_state == platform::kNotificationNotPresent ||
      r.notification_state == platform::kNotificationD3dFullScreen)
    return kStopped;
  return std::nullopt;
}

std::optional<int> decide_budget(const PassReadings& r) {
  if (auto early = budget_before_measuring(r)) return early;
  if (!r.tank || !r.monitor) return std::nullopt;
  // An unreported status (255) counts as mains, as does a failed query.
  const bool on_battery = r.ac_line_status == platform::kAcOffline;
  if (r.foreground && contains(*r.foreground, *r.monitor)) return kStopped;
  if (fully_covered(*r.tank, clipped_rects(r.windows_above, *r.tank))) return kStopped;
  // Battery and limited mode don't add up: both together still give 30.
  return on_battery || r.power_mode == desktop::PowerMode::limited ? kHalfRate : kFullRate;
}

}  // namespace render_budget
