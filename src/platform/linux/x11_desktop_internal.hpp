#pragma once
// The X11 desktop layer's shared parts: the pseudo windows that stand for
// Explorer's, the style bits the X state stands for, what the layer keeps
// of this program's windows, and the layer's class, whose calls live in
// the files beside this one by what they do.
#include <gtk/gtk.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <set>

#include "platform/desktop_layer.hpp"
#include "platform/linux/x11_desktop_layer.hpp"

namespace platform::linux_x11 {

// ---- pseudo windows ----
// X resource ids have 29 bits: these can never be a real window.
constexpr WindowHandle kPseudo = WindowHandle{1} << 40;
constexpr WindowHandle kDesktopWindow = kPseudo | 1;  // the parent of every top-level window
constexpr WindowHandle kIconView = kPseudo | 2;       // Progman's icon view
constexpr WindowHandle kWorkerW = kPseudo | 3;        // the layer behind the icons

inline bool is_pseudo(WindowHandle w) { return w == kDesktopWindow || w == kIconView || w == kWorkerW; }
inline bool fits_x_id(WindowHandle w) { return w != 0 && w <= 0x1FFFFFFF; }

// Window styles the mapping reads or writes beyond the shared constants.
constexpr std::uint64_t kStyleMinimize = 0x20000000;
constexpr std::uint64_t kStyleMaximize = 0x01000000;
constexpr std::uint64_t kStyleClipSiblings = 0x04000000;
constexpr std::uint64_t kStyleFramed = 0x00CF0000;  // caption, system menu, sizing frame, boxes
// Bits that follow the window's real state; writes to them are ignored
// (showing, parenting and framing have calls of their own).
constexpr std::uint64_t kStyleFromState =
    kStyleVisible | kStyleChild | kStylePopup | kStyleFramed | kStyleMinimize | kStyleMaximize | kStyleDisabled;
// Extended-style bits with an X meaning: the pointer passes through, never
// focused, kept out of the taskbar; and kept above (set through
// set_window_pos, as Windows does).
constexpr std::uint64_t kExEffects = kExStyleTransparent | kExStyleNoActivate | kExStyleToolWindow;
constexpr std::uint64_t kExFromState = kExEffects | kExStyleTopmost | kExStyleLayered;

constexpr int kShowMinimized = 2;
constexpr int kShowMaximized = 3;
constexpr int kShowNormal = 1;

// ---- this program's windows: what Windows keeps as styles ----
struct OwnRecord {
  bool below = false;
  bool disabled = false;
  std::uint64_t kept_style = kStyleClipSiblings;  // bits without an X meaning, as written
  std::uint64_t kept_ex = 0;
  std::uint64_t wanted_ex = 0;  // the effect bits to return to on leaving the below layer
};

bool on_ui_thread();

// This program's toplevel with that X id, on the UI thread; null for every
// other window, and on every other thread.
GtkWindow* own_window(WindowHandle w);

// The hotkey grabs and window hooks, kept for GTK's filter and signals.
struct Hooks;

class X11DesktopLayer final : public DesktopLayer {
 public:
  X11DesktopLayer();
  ~X11DesktopLayer() override;

  // ---- finding windows (x11_find_windows.cpp) ----
  WindowHandle find_window(WindowHandle parent, WindowHandle after, const std::string& class_name) override;
  OsResult<std::vector<WindowHandle>> top_level_windows() override;
  bool is_window(WindowHandle w) override;
  OsResult<std::string> class_name(WindowHandle w) override;
  WindowHandle ancestor_parent(WindowHandle w) override;
  WindowHandle shell_window() override;
  WindowHandle foreground_window() override;
  WindowHandle ancestor_root(WindowHandle w) override;
  WindowHandle window_above(WindowHandle w) override;
  std::vector<WindowHandle> windows_above(WindowHandle w, std::size_t limit) override;

  // ---- reading windows (x11_read_windows.cpp) ----
  OsResult<std::uint64_t> style(WindowHandle w) override;
  OsResult<std::uint64_t> ex_style(WindowHandle w) override;
  OsResult<ScreenRect> window_rect(WindowHandle w) override;
  OsResult<ScreenRect> client_rect(WindowHandle w) override;
  AmbiguousResult<Point> client_origin(WindowHandle w) override;
  OsResult<Point> screen_to_client(WindowHandle w, Point screen) override;
  OsResult<WindowPlacement> placement(WindowHandle w) override;
  bool is_visible(WindowHandle w) override;
  bool is_iconic(WindowHandle w) override;
  bool is_zoomed(WindowHandle w) override;
  OsResult<bool> is_cloaked(WindowHandle w) override;
  OsResult<ScreenRect> frame_bounds(WindowHandle w) override;
  OsResult<std::uint32_t> window_process(WindowHandle w) override;
  OsResult<LayeredAttributes> layered_attributes(WindowHandle w) override;
  OsResult<MonitorAreas> monitor_nearest(const ScreenRect& rect) override;
  void read_ahead(const std::vector<WindowHandle>& windows) override;
  std::uint32_t current_process() override;

  // ---- changing this program's windows (x11_own_windows.cpp) ----
  AmbiguousResult<WindowHandle> set_parent(WindowHandle child, WindowHandle parent) override;
  AmbiguousResult<std::uint64_t> set_style(WindowHandle w, std::uint64_t value) override;
  AmbiguousResult<std::uint64_t> set_ex_style(WindowHandle w, std::uint64_t value) override;
  OsStatus set_window_pos(WindowHandle w, WindowHandle insert_after, std::int32_t x_pos, std::int32_t y_pos,
                          std::int32_t cx, std::int32_t cy, std::uint32_t flags) override;
  bool show_window(WindowHandle w, int command) override;
  bool enable_window(WindowHandle w, bool enabled) override;
  bool set_foreground_window(WindowHandle w) override;
  OsStatus set_placement(WindowHandle w, const WindowPlacement& p) override;

  // ---- messages, cursor, DPI, wallpaper (x11_desktop_layer.cpp) ----
  OsStatus redraw_window(WindowHandle w, const std::optional<ScreenRect>&, std::uint32_t) override;
  OsResult<std::uintptr_t> send_message_timeout(WindowHandle w, std::uint32_t, std::uintptr_t, std::intptr_t,
                                                unsigned) override;
  OsResult<Point> cursor_pos() override;
  OsResult<Point> physical_cursor_pos() override;
  OsResult<DpiContext> set_thread_dpi_context(DpiContext context) override;
  OsResult<std::string> wallpaper_path() override;
  OsStatus set_wallpaper_path(const std::string&) override;

  // ---- the tank window's hooks (x11_hotkey.cpp) ----
  OsStatus install_window_hooks(WindowHandle w, WindowHooks hooks) override;
  OsStatus register_hotkey(WindowHandle w, int id, std::uint32_t modifiers, std::uint32_t virtual_key) override;
  void unregister_hotkey(WindowHandle w, int id) override;

 private:
  void install_event_hooks();
  bool is_root(WindowHandle w);
  bool in_below_layer(WindowHandle w);
  OsResult<ScreenRect> screen_rect_of(WindowHandle w, bool with_frame);
  OsResult<std::uint64_t> foreign_style(WindowHandle w, bool extended);
  OsError own_window_error(WindowHandle w);
  OwnRecord& record(WindowHandle w);
  std::uint64_t derived_style(GtkWindow* window, const OwnRecord& rec);
  std::uint64_t derived_ex(GtkWindow* window, WindowHandle w);
  static void apply_effects(GtkWindow* window, const OwnRecord& rec);
  void show_without_focus(GtkWindow* window);
  static void flush();
  void settle(WindowHandle w, const ScreenRect& target, bool move, bool size);

  // What the calls know of this program's windows (UI thread only).
  std::map<WindowHandle, OwnRecord> own_;
  // The windows in the below layer, read from any thread.
  std::mutex below_mutex_;
  std::set<WindowHandle> below_;
  // Lives as long as the GTK filter and signals that point at it.
  Hooks* hooks_;
};

}  // namespace platform::linux_x11
