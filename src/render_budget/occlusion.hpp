#pragma once
// Whether the windows above the tank hide all of it: their rectangles
// clipped to the tank's, then a sweep over vertical strips.
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "platform/screen_rect.hpp"

namespace render_budget {

using platform::ScreenRect;

// At most this many windows above the tank are looked at in one pass, so
// the sweep never sees more rectangles (nor more than 2 + 2 * 256 cuts).
inline constexpr std::size_t kMaxWindowsAbove = 256;

bool is_empty(const ScreenRect& r);

// The part of `r` inside `tank` (possibly empty).
ScreenRect clip_to(const ScreenRect& r, const ScreenRect& tank);

// Steps `at` through `rects` to the next one whose part inside `tank` is
// not empty and answers that part; none once they run out.
std::optional<ScreenRect> next_clipped_rect(std::span<const ScreenRect> rects, std::size_t& at, const ScreenRect& tank);

// Every non-empty part of `rects` inside `tank`, in order.
std::vector<ScreenRect> clipped_rects(std::span<const ScreenRect> rects, const ScreenRect& tank);

// Whether the rectangles (already clipped to the tank) leave no pixel of a
// non-empty tank uncovered. Only the first kMaxWindowsAbove count.
bool fully_covered(const ScreenRect& tank, std::span<const ScreenRect> clipped);

}  // namespace render_budget
