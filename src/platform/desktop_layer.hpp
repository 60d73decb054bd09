#pragma once
// The windows of the whole desktop as wallpaper mode needs them: finding
// the shell's desktop windows, re-parenting, restyling and placing the tank
// window, reading other programs' windows, the cursor, the thread's DPI
// context, the desktop wallpaper, and the tank window's hotkey and message
// hooks. Every call answers its value or the system's error {code, text};
// nothing here throws or blocks on another program for longer than the
// timeout a call is given.
//
// Handles are the platform's window ids (0 = none). Styles, flags and
// commands use the Windows values, because the wallpaper code is written
// against them; a backend without such a concept maps them to the closest
// behaviour it has.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/monitors.hpp"
#include "platform/screen_rect.hpp"

namespace platform {

using WindowHandle = std::uintptr_t;

// Special "insert after" values of set_window_pos.
inline constexpr WindowHandle kInsertTop = 0;
inline constexpr WindowHandle kInsertBottom = 1;
inline constexpr WindowHandle kInsertTopmost = static_cast<WindowHandle>(-1);
inline constexpr WindowHandle kInsertNoTopmost = static_cast<WindowHandle>(-2);

// set_window_pos flags.
inline constexpr std::uint32_t kPosNoSize = 0x0001;
inline constexpr std::uint32_t kPosNoMove = 0x0002;
inline constexpr std::uint32_t kPosNoZOrder = 0x0004;
inline constexpr std::uint32_t kPosNoActivate = 0x0010;
inline constexpr std::uint32_t kPosFrameChanged = 0x0020;
inline constexpr std::uint32_t kPosShowWindow = 0x0040;

// show_window commands.
inline constexpr int kShowHide = 0;
inline constexpr int kShowNoActivate = 4;
inline constexpr int kShowRestore = 9;

// Style bits the wallpaper code reads or writes.
inline constexpr std::uint64_t kStyleChild = 0x40000000;
inline constexpr std::uint64_t kStylePopup = 0x80000000;
inline constexpr std::uint64_t kStyleDisabled = 0x08000000;
inline constexpr std::uint64_t kStyleVisible = 0x10000000;
inline constexpr std::uint64_t kExStyleTopmost = 0x00000008;
inline constexpr std::uint64_t kExStyleTransparent = 0x00000020;
inline constexpr std::uint64_t kExStyleToolWindow = 0x00000080;
inline constexpr std::uint64_t kExStyleNoActivate = 0x08000000;
inline constexpr std::uint64_t kExStyleLayered = 0x00080000;

// Flags of a layered window's attributes.
inline constexpr std::uint32_t kLayeredColorKey = 0x00000001;
inline constexpr std::uint32_t kLayeredAlpha = 0x00000002;

// redraw_window flags: invalidate, erase, all children, update now, frame.
inline constexpr std::uint32_t kRedrawDesktop = 0x585;

// Messages the desktop layer is asked to send.
inline constexpr std::uint32_t kSpawnWorkerW = 0x052C;

struct OsError {
  int code = 0;
  std::string text;  // the system's message for `code`
};

// A call's value, or the system's error.
template <class T>
struct OsResult {
  std::variant<T, OsError> v;
  OsResult(T value) : v(std::move(value)) {}        // NOLINT: implicit on purpose
  OsResult(OsError error) : v(std::move(error)) {}  // NOLINT
  bool ok() const { return v.index() == 0; }
  explicit operator bool() const { return ok(); }
  const T& value() const { return std::get<0>(v); }
  const OsError& error() const { return std::get<1>(v); }
};

// The system's errors both desktop layers report of themselves.
inline constexpr int kErrorAccessDenied = 5;
inline constexpr int kErrorInvalidParameter = 87;
inline constexpr int kErrorInvalidWindowHandle = 1400;
inline constexpr int kErrorHotkeyAlreadyRegistered = 1409;

// The system's message for one of the codes above; empty for any other.
constexpr std::string_view shared_error_text(int code) {
  switch (code) {
    case kErrorAccessDenied:
      return "Access is denied.";
    case kErrorInvalidParameter:
      return "The parameter is incorrect.";
    case kErrorInvalidWindowHandle:
      return "Invalid window handle.";
    case kErrorHotkeyAlreadyRegistered:
      return "Hot key is already registered.";
    default:
      return {};
  }
}

// One of the codes above with the system's message.
inline OsError shared_error(int code) { return {code, std::string(shared_error_text(code))}; }

struct Nothing {};
using OsStatus = OsResult<Nothing>;
inline OsStatus os_ok() { return Nothing{}; }

// Calls whose zero answer can be a success: the value, and the thread's
// last error as it stands right after the call (the caller cleared it
// before). Such a call failed only when `value` is 0 and `last_error` is
// not 0.
template <class T>
struct AmbiguousResult {
  T value{};
  OsError last_error;
  bool failed() const { return value == T{} && last_error.code != 0; }
};

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Point&) const = default;
};

// The system's window placement record (its length field is 44).
struct WindowPlacement {
  std::uint32_t length = 44;
  std::uint32_t flags = 0;
  std::uint32_t show_cmd = 0;
  Point min_position;
  Point max_position;
  ScreenRect normal_position;
  bool operator==(const WindowPlacement&) const = default;
};

// How a layered window is blended (GetLayeredWindowAttributes).
struct LayeredAttributes {
  std::uint32_t flags = 0;  // kLayeredColorKey, kLayeredAlpha
  std::uint8_t alpha = 255;
  std::uint32_t color_key = 0;
};

// Thread DPI awareness contexts.
enum class DpiContext : int { Unaware = 0, SystemAware = 1, PerMonitorV2 = 2 };

// What the tank window's message hooks report; each runs on the UI thread
// inside the window's message dispatch and must only post work.
struct WindowHooks {
  std::function<void(int id)> on_hotkey;    // the hotkey registered under `id` was pressed
  std::function<void()> on_display_change;  // monitors or the work area changed
  std::function<void()> on_destroyed;       // the window is going away
};

// Hotkey modifiers.
inline constexpr std::uint32_t kModAlt = 0x0001;
inline constexpr std::uint32_t kModControl = 0x0002;
inline constexpr std::uint32_t kModShift = 0x0004;
inline constexpr std::uint32_t kModWin = 0x0008;
inline constexpr std::uint32_t kModNoRepeat = 0x4000;

class DesktopLayer {
 public:
  virtual ~DesktopLayer() = default;

  // ---- finding windows ----
  // The next window after `after` (0: the first) among the children of
  // `parent` (0: the top-level windows) whose class is `class_name` (empty:
  // any class); 0 when there is none.
  virtual WindowHandle find_window(WindowHandle parent, WindowHandle after, const std::string& class_name) = 0;
  // The top-level windows from the top of the z-order down.
  virtual OsResult<std::vector<WindowHandle>> top_level_windows() = 0;
  virtual bool is_window(WindowHandle window) = 0;
  virtual OsResult<std::string> class_name(WindowHandle window) = 0;  // at most 128 characters
  // The parent (GA_PARENT): the desktop's root window for a top-level one.
  virtual WindowHandle ancestor_parent(WindowHandle window) = 0;
  virtual WindowHandle shell_window() = 0;
  virtual WindowHandle foreground_window() = 0;

  // ---- changing the tank window ----
  // The previous parent; ambiguous.
  virtual AmbiguousResult<WindowHandle> set_parent(WindowHandle child, WindowHandle parent) = 0;
  virtual OsResult<std::uint64_t> style(WindowHandle window) = 0;
  virtual OsResult<std::uint64_t> ex_style(WindowHandle window) = 0;
  // The previous value; ambiguous.
  virtual AmbiguousResult<std::uint64_t> set_style(WindowHandle window, std::uint64_t style) = 0;
  virtual AmbiguousResult<std::uint64_t> set_ex_style(WindowHandle window, std::uint64_t ex_style) = 0;
  virtual OsStatus set_window_pos(WindowHandle window, WindowHandle insert_after, std::int32_t x, std::int32_t y,
                                  std::int32_t cx, std::int32_t cy, std::uint32_t flags) = 0;
  // Whether the window was visible before.
  virtual bool show_window(WindowHandle window, int command) = 0;
  virtual bool enable_window(WindowHandle window, bool enabled) = 0;
  virtual bool set_foreground_window(WindowHandle window) = 0;
  virtual OsStatus redraw_window(WindowHandle window, const std::optional<ScreenRect>& client_rect,
                                 std::uint32_t flags) = 0;

  // ---- reading windows ----
  virtual OsResult<ScreenRect> window_rect(WindowHandle window) = 0;  // screen coordinates
  virtual OsResult<ScreenRect> client_rect(WindowHandle window) = 0;  // (0, 0, width, height)
  // Points of `window`'s client area moved to the screen (MapWindowPoints
  // to the desktop): the screen position of its client origin; ambiguous.
  virtual AmbiguousResult<Point> client_origin(WindowHandle window) = 0;
  virtual OsResult<Point> screen_to_client(WindowHandle window, Point screen) = 0;
  virtual OsResult<WindowPlacement> placement(WindowHandle window) = 0;
  virtual OsStatus set_placement(WindowHandle window, const WindowPlacement& placement) = 0;
  virtual bool is_visible(WindowHandle window) = 0;
  virtual bool is_iconic(WindowHandle window) = 0;
  virtual bool is_zoomed(WindowHandle window) = 0;
  // On another virtual desktop or otherwise hidden by the compositor.
  virtual OsResult<bool> is_cloaked(WindowHandle window) = 0;
  // The compositor's frame bounds (the visible frame, without shadows).
  virtual OsResult<ScreenRect> frame_bounds(WindowHandle window) = 0;

  // ---- what lies over a window ----
  // The top-level window a window belongs to (GA_ROOT); 0 for no window.
  virtual WindowHandle ancestor_root(WindowHandle window) = 0;
  // The window directly above `window` in the z-order (GW_HWNDPREV); 0 at
  // the top or for no window.
  virtual WindowHandle window_above(WindowHandle window) = 0;
  // The windows above `window`, the nearest first, at most `limit` of them:
  // window_above step by step, unless the layer can read the order at once.
  virtual std::vector<WindowHandle> windows_above(WindowHandle window, std::size_t limit) {
    std::vector<WindowHandle> above;
    for (WindowHandle at = window; above.size() < limit;) {
      at = window_above(at);
      if (at == 0) break;
      above.push_back(at);
    }
    return above;
  }
  // A hint from a thread about to read much of `windows` and of the desktop
  // (stacking, foreground, monitors): a layer whose every read waits for an
  // answer may ask it all at once, and the calls that follow take what was
  // asked. What the thread had asked ahead and not read is dropped first;
  // an empty list only drops it. The answers are the same either way.
  virtual void read_ahead(const std::vector<WindowHandle>& windows) { (void)windows; }
  // The id of the process that owns the window.
  virtual OsResult<std::uint32_t> window_process(WindowHandle window) = 0;
  // Fails for a window whose blending cannot be read (as for one that is
  // not layered).
  virtual OsResult<LayeredAttributes> layered_attributes(WindowHandle window) = 0;
  // The monitor nearest to `rect` (MONITOR_DEFAULTTONEAREST), its full and
  // work rectangles in physical pixels.
  virtual OsResult<MonitorAreas> monitor_nearest(const ScreenRect& rect) = 0;
  // This process's id, as window_process answers it.
  virtual std::uint32_t current_process() = 0;

  // ---- messages, cursor, DPI, wallpaper ----
  // Sends a message and waits at most `timeout_ms` for it to be handled.
  virtual OsResult<std::uintptr_t> send_message_timeout(WindowHandle window, std::uint32_t message,
                                                        std::uintptr_t wparam, std::intptr_t lparam,
                                                        unsigned timeout_ms) = 0;
  // In the calling thread's coordinates (virtualised for DPI-unaware threads).
  virtual OsResult<Point> cursor_pos() = 0;
  // Always in physical pixels.
  virtual OsResult<Point> physical_cursor_pos() = 0;
  // Switches the calling thread; answers the previous context.
  virtual OsResult<DpiContext> set_thread_dpi_context(DpiContext context) = 0;
  virtual OsResult<std::string> wallpaper_path() = 0;
  virtual OsStatus set_wallpaper_path(const std::string& path) = 0;

  // ---- the tank window's hooks ----
  // Installs the hooks on `window`; they stay until the window is destroyed
  // (then on_destroyed runs and they are removed).
  virtual OsStatus install_window_hooks(WindowHandle window, WindowHooks hooks) = 0;
  virtual OsStatus register_hotkey(WindowHandle window, int id, std::uint32_t modifiers, std::uint32_t virtual_key) = 0;
  virtual void unregister_hotkey(WindowHandle window, int id) = 0;
};

}  // namespace platform
