/*
 * Turns GDK's monitors into rectangles in X server pixels, and gives a work area for them and a
 * DPI. The class keeps no state: its calls look up the default display again, so a change of
 * monitors or desktop shows in the next call. Geometry comes from GDK per monitor, while the work
 * area is one rectangle read from a root window property; work_area_of joins the two. A missing
 * display gives a failure, an empty list or 96, depending on the call.
 */
#include "platform/linux/x11_monitors.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include "platform/linux/x11_window_rules.hpp"
// Xlib names a type `Status` with a macro; ours is base::Status.
#undef Status

#include <algorithm>
#include <cmath>
#include <optional>

namespace platform::linux_x11 {
namespace {

// Saturates instead of wrapping, so a huge coordinate stays at the edge of the 32-bit range and
// keeps its sign.
std::int32_t clamp_i32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// GDK gives monitors in application pixels; the host works in the X
// server's own pixels.
ScreenRect physical_geometry(GdkMonitor* monitor) {
  GdkRectangle r;
  gdk_monitor_get_geometry(monitor, &r);
  // Held in 64 bits so that the products below are computed wide and can be clamped afterwards.
  const std::int64_t s = std::max(1, gdk_monitor_get_scale_factor(monitor));
  // Edges are scaled, not sizes: a monitor at x 1920, 1920 wide, with scale 2 runs from 3840 to
  // 7680.
  return ScreenRect{clamp_i32(r.x * s), clamp_i32(r.y * s), clamp_i32((std::int64_t{r.x} + r.width) * s),
                    clamp_i32((std::int64_t{r.y} + r.height) * s)};
}

// Reads a root property that holds exactly one 32-bit number. A missing property, another type or
// a longer list gives nothing, so the caller picks the default.
std::optional<long> cardinal(Display* display, Window root, const char* name) {
  Atom atom = XInternAtom(display, name, True);
  if (atom == None) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<long> value;
  if (XGetWindowProperty(display, root, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      type == XA_CARDINAL && format == 32 && count == 1)
    value = reinterpret_cast<long*>(data)[0];
  // Xlib can hand back a buffer even when the checks above reject the reply, so it is freed on
  // both paths.
  if (data) XFree(data);
  return value;
}

// The window manager's work area of the current desktop, or nothing when
// no window manager has set one.
std::optional<ScreenRect> net_workarea(GdkDisplay* display) {
  if (!GDK_IS_X11_DISPLAY(display)) return std::nullopt;
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  Window root = DefaultRootWindow(xdisplay);
  Atom atom = XInternAtom(xdisplay, "_NET_WORKAREA", True);
  if (atom == None) return std::nullopt;
  // The property holds four numbers per desktop, so desktop 2 is read from offset 8. An unset or
  // negative desktop counts as 0.
  const long desktop = std::max(0L, cardinal(xdisplay, root, "_NET_CURRENT_DESKTOP").value_or(0));
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<ScreenRect> area;
  if (XGetWindowProperty(xdisplay, root, atom, desktop * 4, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      type == XA_CARDINAL && format == 32 && count == 4) {
    // Format-32 properties arrive as longs.
    const long* v = reinterpret_cast<long*>(data);
    area = ScreenRect{clamp_i32(v[0]), clamp_i32(v[1]), clamp_i32(std::int64_t{v[0]} + v[2]),
                      clamp_i32(std::int64_t{v[1]} + v[3])};
  }
  // The values were copied into area, so the buffer can go.
  if (data) XFree(data);
  return area;
}

class X11Monitors final : public Monitors {
 public:
  base::Result<MonitorAreas> primary() override {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return base::Result<MonitorAreas>::failure("no display is open");
    // The primary output when the display names one; else the monitor at
    // the origin, where Windows keeps its primary monitor.
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor_at_point(display, 0, 0);
    if (!monitor) return base::Result<MonitorAreas>::failure("the display has no monitor");
    const ScreenRect full = physical_geometry(monitor);
    return MonitorAreas{full, work_area_of(full, net_workarea(display))};
  }

  // One work area per monitor, in GDK's order. The property is read once before the loop because
  // it describes the whole desktop, not a monitor.
  std::vector<ScreenRect> work_areas() override {
    std::vector<ScreenRect> areas;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return areas;
    const auto workarea = net_workarea(display);
    const int n = gdk_display_get_n_monitors(display);
    for (int i = 0; i < n; ++i) {
      if (GdkMonitor* monitor = gdk_display_get_monitor(display, i))
        areas.push_back(work_area_of(physical_geometry(monitor), workarea));
    }
    return areas;
  }

  // Scales the font resolution by the primary monitor's factor: 96 with scale 2 gives 192. GDK
  // reports -1 when no resolution is set, which counts as 96.
  unsigned system_dpi() override {
    GdkScreen* screen = gdk_screen_get_default();
    GdkDisplay* display = gdk_display_get_default();
    if (!screen || !display) return 96;
    const double resolution = gdk_screen_get_resolution(screen);
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor_at_point(display, 0, 0);
    const int scale = monitor ? std::max(1, gdk_monitor_get_scale_factor(monitor)) : 1;
    // The font resolution is per application pixel.
    const double dpi = (resolution > 0 ? resolution : 96.0) * scale;
    // Clamped before rounding, so the conversion to unsigned stays in range.
    return static_cast<unsigned>(std::lround(std::clamp(dpi, 1.0, 10000.0)));
  }
};

}  // namespace

std::unique_ptr<Monitors> make_x11_monitors() { return std::make_unique<X11Monitors>(); }

}  // namespace platform::linux_x11
