// Per-thread DPI awareness on the simulated desktop: a DPI-unaware thread
// sees coordinates scaled to 96 DPI, as Windows virtualises them.
#include <map>

#include "platform/sim/sim_desktop_internal.hpp"

namespace platform::sim {
namespace {

// v * numerator / denominator, rounded half away from zero, as MulDiv does.
std::int32_t mul_div(std::int32_t v, std::int64_t numerator, std::int64_t denominator) {
  const std::int64_t n = std::int64_t{v} * numerator;
  const std::int64_t q = n >= 0 ? (n + denominator / 2) / denominator : -((-n + denominator / 2) / denominator);
  return clamp32(q);
}

}  // namespace

// Kept by the thread itself, so a thread that ends takes its context along
// and a new one (even with a reused id) starts unaware; keyed by the
// layer's serial number, as layers come and go at the same addresses.
DpiContext& SimDesktopLayer::thread_context() const {
  thread_local std::map<std::uint64_t, DpiContext> contexts;
  return contexts.try_emplace(serial_, DpiContext::Unaware).first->second;
}

double SimDesktopLayer::thread_scale() const {
  const DpiContext context = thread_context();
  if (context != DpiContext::Unaware || config_.dpi == 96) return 1.0;
  return 96.0 / config_.dpi;
}

std::int32_t SimDesktopLayer::to_logical(std::int32_t v) const {
  return thread_scale() == 1.0 ? v : mul_div(v, 96, config_.dpi);
}

std::int32_t SimDesktopLayer::to_physical(std::int32_t v) const {
  return thread_scale() == 1.0 ? v : mul_div(v, config_.dpi, 96);
}

ScreenRect SimDesktopLayer::to_logical(const ScreenRect& r) const {
  return {to_logical(r.left), to_logical(r.top), to_logical(r.right), to_logical(r.bottom)};
}

Point SimDesktopLayer::to_logical(Point p) const { return {to_logical(p.x), to_logical(p.y)}; }

}  // namespace platform::sim
