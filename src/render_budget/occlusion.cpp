/*
 * Decides by rectangle arithmetic alone whether a set of windows hides the whole tank. Rectangles
 * are first cut down to the tank, with empty parts dropped; fully_covered then slices the tank
 * into vertical strips at each left and right edge, and strip_covered walks a strip downwards.
 * Right and bottom edges are exclusive, so two rectangles that share an edge leave no gap.
 */
#include "render_budget/occlusion.hpp"

#include <algorithm>
#include <tuple>

namespace render_budget {

bool is_empty(const ScreenRect& r) { return r.left >= r.right || r.top >= r.bottom; }

ScreenRect clip_to(const ScreenRect& r, const ScreenRect& tank) {
  return {std::max(r.left, tank.left), std::max(r.top, tank.top), std::min(r.right, tank.right),
          std::min(r.bottom, tank.bottom)};
}

std::optional<ScreenRect> next_clipped_rect(std::span<const ScreenRect> rects, std::size_t& at,
                                            const ScreenRect& tank) {
  while (at < rects.size()) {
    const ScreenRect clipped = clip_to(rects[at++], tank);
    if (!is_empty(clipped)) return clipped;
  }
  return std::nullopt;
}

std::vector<ScreenRect> clipped_rects(std::span<const ScreenRect> rects, const ScreenRect& tank) {
  std::vector<ScreenRect> found;
  std::size_t at = 0;
  while (auto next = next_clipped_rect(rects, at, tank)) found.push_back(*next);
  return found;
}

namespace {

// Whether the rectangles that span [x0, x1] stack up without a gap from
// the tank's top to its bottom; `sorted` is ordered by top first.
bool strip_covered(const ScreenRect& tank, std::span<const ScreenRect> sorted, std::int32_t x0, std::int32_t x1) {
  std::int32_t covered = tank.top;
  for (const ScreenRect& r : sorted) {
    // Each edge is a cut, so a rectangle either spans the strip or misses it, never half of it.
    if (r.left > x0 || r.right < x1) continue;
    // With the tops in order, no later rectangle can fill this gap: covered at 100 and a next top
    // of 120 leave rows 100 to 119 bare.
    if (r.top > covered) return false;
    covered = std::max(covered, r.bottom);
    if (covered >= tank.bottom) return true;
  }
  return false;
}

}  // namespace

bool fully_covered(const ScreenRect& tank, std::span<const ScreenRect> clipped) {
  if (is_empty(tank)) return false;
  std::vector<ScreenRect> rects(clipped.begin(), clipped.begin() + std::min(clipped.size(), kMaxWindowsAbove));
  std::vector<std::int32_t> cuts{tank.left, tank.right};
  for (const ScreenRect& r : rects) {
    cuts.push_back(r.left);
    cuts.push_back(r.right);
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  std::sort(rects.begin(), rects.end(), [](const ScreenRect& a, const ScreenRect& b) {
    return std::tie(a.top, a.bottom, a.left, a.right) < std::tie(b.top, b.bottom, b.left, b.right);
  });
  // Windows at 0 to 60 and 40 to 100 across a tank 0 to 100 wide give the strips 0-40, 40-60 and
  // 60-100.
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i)
    if (!strip_covered(tank, rects, cuts[i], cuts[i + 1])) return false;
  return true;
}

}  // namespace render_budget
