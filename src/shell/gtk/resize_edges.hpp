#pragma once
// Which edge of a frameless window a press lands on. An undecorated X11
// window has no resize edges of its own, so the shell keeps a thin native
// border around the web view and starts a resize from it.
namespace shell {

enum class ResizeEdge { NoEdge, NorthWest, North, NorthEast, West, East, SouthWest, South, SouthEast };

// `x`, `y` in the window's own pixels; `border` is the width of the band
// that resizes, `corner` how far along an edge a corner reaches (a
// diagonal resize needs more room than the band's width to be hit).
inline ResizeEdge resize_edge_at(double x, double y, int width, int height, int border, int corner) {
  if (width <= 0 || height <= 0 || border <= 0) return ResizeEdge::NoEdge;
  if (!(x >= 0 && y >= 0 && x < width && y < height)) return ResizeEdge::NoEdge;  // NaN lands here too
  const bool left = x < border, right = x >= width - border;
  const bool top = y < border, bottom = y >= height - border;
  if (!left && !right && !top && !bottom) return ResizeEdge::NoEdge;
  const bool near_left = x < corner, near_right = x >= width - corner;
  const bool near_top = y < corner, near_bottom = y >= height - corner;
  if ((top && near_left) || (left && near_top)) return ResizeEdge::NorthWest;
  if ((top && near_right) || (right && near_top)) return ResizeEdge::NorthEast;
  if ((bottom && near_left) || (left && near_bottom)) return ResizeEdge::SouthWest;
  if ((bottom && near_right) || (right && near_bottom)) return ResizeEdge::SouthEast;
  if (top) return ResizeEdge::North;
  if (bottom) return ResizeEdge::South;
  return left ? ResizeEdge::West : ResizeEdge::East;
}

}  // namespace shell
