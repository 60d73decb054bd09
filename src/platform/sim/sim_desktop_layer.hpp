#pragma once
// The simulated Windows desktop for tests and for the browser shell: the
// windows of every process with their parents, z-order, styles, rectangles
// and states; Explorer's Progman, WorkerW and icon view (SHELLDLL_DefView)
// as message 0x052C rearranges them, in either of the two layouts Windows
// versions use; the cursor; per-thread DPI awareness with the coordinate
// virtualisation a DPI-unaware thread sees; the wallpaper setting; hotkeys
// and the message hooks of a window. Any call can be scripted to fail with
// a chosen error code and text, and every call is logged.
//
// All rectangles given to and read by the test controls are physical
// screen pixels. One mutex guards everything: the wallpaper watcher calls
// in from its own thread. Hooks and after-call actions run with the mutex
// released, so they may call back in.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_layer.hpp"
#include "platform/monitors.hpp"

namespace platform::sim {

// Where Explorer keeps the desktop icons once asked for a WorkerW.
enum class ExplorerLayout {
  // Windows 10 and 11: the icon view moves into a new top-level WorkerW,
  // and a second, empty WorkerW follows it directly in the z-order.
  IconsInWorkerW,
  // The icon view stays a child of Progman, and the empty WorkerW is
  // created as another child of Progman.
  IconsInProgman,
};

struct SimDesktopConfig {
  ExplorerLayout layout = ExplorerLayout::IconsInWorkerW;
  std::vector<MonitorAreas> monitors;  // empty: the virtual desktop's
  unsigned dpi = 96;                   // the system's DPI
  // Whether Explorer answers message 0x052C by creating its WorkerW.
  bool explorer_spawns_worker = true;
};

// A window a test adds. Rectangles are physical screen pixels, also for
// child windows. Visibility and being disabled live in the style bits
// (WS_VISIBLE, WS_DISABLED), as on Windows.
struct SimWindow {
  WindowHandle handle = 0;  // 0: the simulation picks one
  std::string class_name;
  std::uint32_t process = 0;
  WindowHandle parent = 0;  // 0: a top-level window
  ScreenRect rect;
  std::uint64_t style = kStylePopup | kStyleVisible;
  std::uint64_t ex_style = 0;
  bool iconic = false;
  bool zoomed = false;
  bool cloaked = false;
  // The compositor's frame bounds; none: the window rectangle. It moves and
  // resizes with the window.
  std::optional<ScreenRect> frame;
  // The blending of a layered window; none: it cannot be read.
  std::optional<LayeredAttributes> layered;
};

// A window of this program as its shell keeps it. While the shell can be
// asked (on its UI thread), the shell's rectangle and visibility are the
// window's: the simulation reads them before and writes them back after
// each call on the window. Elsewhere the simulation keeps its last copy.
// `look` is also asked, from any thread, about a handle the simulation
// does not know yet (`first`), so a window is known from its first call.
struct OwnWindowView {
  ScreenRect rect;
  bool visible = false;
};
struct OwnWindowLook {
  bool answered = false;                // false: cannot be asked from here
  std::optional<OwnWindowView> window;  // none: no window of ours has the handle
};
struct OwnWindows {
  std::function<OwnWindowLook(WindowHandle, bool first)> look;
  std::function<void(WindowHandle, const OwnWindowView&)> update;
};

// A scripted failure of a call, named as the Win32 function it stands for
// ("SetParent", "SetWindowLongPtrW", "SetWindowPos", ...).
struct SimFailure {
  std::string call;
  int code = 5;
  std::string text;         // empty: the system's text for `code`
  int times = 1;            // how many matching calls fail; negative: all of them
  int nth = 0;              // when > 0, only the nth matching call from now fails
  WindowHandle window = 0;  // when set, only calls about this window match
};
// Code 0 stands for a call that answered 0 and left the last error at 0:
// the call did its work, and answers 0 where it answers a value.

struct SimCall {
  std::string name;
  WindowHandle window = 0;
};

struct SimRedraw {
  WindowHandle window = 0;
  std::optional<ScreenRect> rect;  // client coordinates; none: the whole window
  std::uint32_t flags = 0;
};

class SimDesktopLayer final : public DesktopLayer {
 public:
  explicit SimDesktopLayer(SimDesktopConfig config = {});
  ~SimDesktopLayer() override;

  // ---- DesktopLayer ----
  WindowHandle find_window(WindowHandle parent, WindowHandle after, const std::string& class_name) override;
  OsResult<std::vector<WindowHandle>> top_level_windows() override;
  bool is_window(WindowHandle window) override;
  OsResult<std::string> class_name(WindowHandle window) override;
  WindowHandle ancestor_parent(WindowHandle window) override;
  WindowHandle shell_window() override;
  WindowHandle foreground_window() override;
  AmbiguousResult<WindowHandle> set_parent(WindowHandle child, WindowHandle parent) override;
  OsResult<std::uint64_t> style(WindowHandle window) override;
  OsResult<std::uint64_t> ex_style(WindowHandle window) override;
  AmbiguousResult<std::uint64_t> set_style(WindowHandle window, std::uint64_t style) override;
  AmbiguousResult<std::uint64_t> set_ex_style(WindowHandle window, std::uint64_t ex_style) override;
  OsStatus set_window_pos(WindowHandle window, WindowHandle insert_after, std::int32_t x, std::int32_t y,
                          std::int32_t cx, std::int32_t cy, std::uint32_t flags) override;
  bool show_window(WindowHandle window, int command) override;
  // Answers whether the window was disabled before, as EnableWindow does.
  bool enable_window(WindowHandle window, bool enabled) override;
  bool set_foreground_window(WindowHandle window) override;
  OsStatus redraw_window(WindowHandle window, const std::optional<ScreenRect>& client_rect,
                         std::uint32_t flags) override;
  OsResult<ScreenRect> window_rect(WindowHandle window) override;
  OsResult<ScreenRect> client_rect(WindowHandle window) override;
  AmbiguousResult<Point> client_origin(WindowHandle window) override;
  OsResult<Point> screen_to_client(WindowHandle window, Point screen) override;
  OsResult<WindowPlacement> placement(WindowHandle window) override;
  OsStatus set_placement(WindowHandle window, const WindowPlacement& placement) override;
  bool is_visible(WindowHandle window) override;
  bool is_iconic(WindowHandle window) override;
  bool is_zoomed(WindowHandle window) override;
  OsResult<bool> is_cloaked(WindowHandle window) override;
  OsResult<ScreenRect> frame_bounds(WindowHandle window) override;
  WindowHandle ancestor_root(WindowHandle window) override;
  WindowHandle window_above(WindowHandle window) override;
  OsResult<std::uint32_t> window_process(WindowHandle window) override;
  // Logged as "ReadAhead" about window 0 (what was asked is dropped), then
  // one "ReadAhead" about each window asked.
  void read_ahead(const std::vector<WindowHandle>& windows) override;
  OsResult<LayeredAttributes> layered_attributes(WindowHandle window) override;
  OsResult<MonitorAreas> monitor_nearest(const ScreenRect& rect) override;
  std::uint32_t current_process() override;
  OsResult<std::uintptr_t> send_message_timeout(WindowHandle window, std::uint32_t message, std::uintptr_t wparam,
                                                std::intptr_t lparam, unsigned timeout_ms) override;
  OsResult<Point> cursor_pos() override;
  OsResult<Point> physical_cursor_pos() override;
  OsResult<DpiContext> set_thread_dpi_context(DpiContext context) override;
  OsResult<std::string> wallpaper_path() override;
  OsStatus set_wallpaper_path(const std::string& path) override;
  OsStatus install_window_hooks(WindowHandle window, WindowHooks hooks) override;
  OsStatus register_hotkey(WindowHandle window, int id, std::uint32_t modifiers, std::uint32_t virtual_key) override;
  void unregister_hotkey(WindowHandle window, int id) override;

  // ---- test controls ----
  void set_own_windows(OwnWindows own);
  WindowHandle add_window(SimWindow window);
  // Destroys the window and its children; their on_destroyed hooks run.
  void destroy_window(WindowHandle window);
  void move_window(WindowHandle window, const ScreenRect& rect);  // children move along
  void set_style_of(WindowHandle window, std::uint64_t style);
  void set_ex_style_of(WindowHandle window, std::uint64_t ex_style);
  void set_visible(WindowHandle window, bool visible);
  void set_foreground(WindowHandle window);
  void set_cursor(Point physical);
  void set_cloaked(WindowHandle window, bool cloaked);
  void set_iconic(WindowHandle window, bool iconic);
  void set_zoomed(WindowHandle window, bool zoomed);
  void set_frame(WindowHandle window, std::optional<ScreenRect> frame);
  // The blending of a layered window (WS_EX_LAYERED); none: never set, so
  // it cannot be read.
  void set_layered_attributes(WindowHandle window, std::optional<LayeredAttributes> attributes);
  void set_system_dpi(unsigned dpi);
  void set_explorer_spawns_worker(bool spawns);
  void set_stored_wallpaper(std::string path);

  void fail(SimFailure failure);
  void fail(const std::string& call, int code, std::string text = {}, int times = 1);
  void clear_failures();
  // Runs `action` after each call named `call` (with the mutex released),
  // given the window the call was about, e.g. Explorer moving a window
  // while it re-hosts it.
  void after_call(const std::string& call, std::function<void(WindowHandle)> action);

  // Explorer moving a window while it re-hosts it: after each of the next
  // `times` calls named `call` about `window`, the window lands (dx, dy)
  // away from where the call left it.
  void shift_after(const std::string& call, WindowHandle window, std::int32_t dx, std::int32_t dy, int times = 1);

  // Presses a hotkey: the on_hotkey hook of the window that registered it
  // runs. A repeat press of a key registered with MOD_NOREPEAT does
  // nothing. Answers whether a hook ran.
  bool press_hotkey(std::uint32_t modifiers, std::uint32_t virtual_key, bool repeat = false);
  // A hotkey taken by another program.
  void claim_hotkey(std::uint32_t modifiers, std::uint32_t virtual_key);
  // The monitors or the work area changed: every on_display_change hook runs.
  void fire_display_change();

  // ---- reads (windows of this program are looked up in the shell first) ----
  WindowHandle desktop_root();
  WindowHandle progman();
  WindowHandle icon_view();      // SHELLDLL_DefView
  WindowHandle icon_worker();    // the WorkerW holding the icons (IconsInWorkerW), else 0
  WindowHandle target_worker();  // the empty WorkerW once Explorer made it, else 0
  WindowHandle taskbar();
  bool exists(WindowHandle window);
  WindowHandle parent_of(WindowHandle window);                 // 0 for a top-level window
  std::vector<WindowHandle> children_of(WindowHandle parent);  // top first; 0: the top-level windows
  std::uint64_t style_of(WindowHandle window);
  std::uint64_t ex_style_of(WindowHandle window);
  std::optional<ScreenRect> rect_of(WindowHandle window);
  std::optional<ScreenRect> client_rect_of(WindowHandle window);  // screen coordinates
  bool visible_of(WindowHandle window);                           // its own WS_VISIBLE bit and its parents'
  bool enabled_of(WindowHandle window);
  bool topmost_of(WindowHandle window);
  bool iconic_of(WindowHandle window);
  bool zoomed_of(WindowHandle window);
  std::optional<WindowPlacement> placement_of(WindowHandle window);
  WindowHandle foreground();
  bool hooks_installed(WindowHandle window);
  // The window that registered the key, 0 for another program, none when free.
  std::optional<WindowHandle> hotkey_owner(std::uint32_t modifiers, std::uint32_t virtual_key);
  std::string stored_wallpaper();
  int wallpaper_sets();
  std::vector<SimRedraw> redraws();
  // The calling thread's DPI awareness.
  DpiContext thread_dpi_context();
  int calls(const std::string& call);
  std::vector<SimCall> call_log();
  void clear_log();

 private:
  struct Win;
  struct Hotkey;
  struct Pending;
  class Scope;

  Win* find(WindowHandle h);
  const Win* find(WindowHandle h) const;
  Win* known(WindowHandle h, Pending& pending);
  void sweep_own(Pending& pending);
  void write_back(const Win& w);
  std::optional<OsError> take_failure(const std::string& call, WindowHandle window);
  void log(const std::string& call, WindowHandle window, Pending& pending);
  std::vector<WindowHandle>& siblings(WindowHandle parent);
  const std::vector<WindowHandle>& siblings(WindowHandle parent) const;
  void unlink(WindowHandle h);
  void link_top(WindowHandle h);
  void link_after(WindowHandle h, WindowHandle after);
  void link_bottom(WindowHandle h);
  Point client_origin_of(const Win& w) const;
  ScreenRect client_screen_rect(const Win& w) const;
  void move_tree(WindowHandle h, std::int32_t dx, std::int32_t dy);
  bool visible_chain(const Win& w) const;
  void destroy_tree(WindowHandle h, Pending& pending);
  void spawn_worker();
  WindowHandle make_window(SimWindow w, bool own);
  DpiContext& thread_context() const;
  double thread_scale() const;  // logical / physical for the calling thread
  std::int32_t to_logical(std::int32_t v) const;
  std::int32_t to_physical(std::int32_t v) const;
  ScreenRect to_logical(const ScreenRect& r) const;
  Point to_logical(Point p) const;
  // A test's read under the lock: a member's copy, or a field of a window
  // (looked up as known does); `missing` when there is no such window.
  template <class T>
  T read_locked(const T& member) const;
  template <class T, class Field>
  T read_window(WindowHandle window, T missing, Field field);

  mutable std::mutex mutex_;
  SimDesktopConfig config_;
  std::map<WindowHandle, std::unique_ptr<Win>> windows_;
  std::map<WindowHandle, std::vector<WindowHandle>> children_;  // top first; key root: top-level
  WindowHandle next_handle_;
  WindowHandle root_ = 0, progman_ = 0, icon_view_ = 0, icon_worker_ = 0, target_worker_ = 0, taskbar_ = 0;
  WindowHandle foreground_ = 0;
  Point cursor_;
  const std::uint64_t serial_;
  std::string wallpaper_;
  int wallpaper_sets_ = 0;
  std::vector<SimRedraw> redraws_;
  std::vector<Hotkey> hotkeys_;
  OwnWindows own_;
  struct ScriptedFailure {
    SimFailure failure;
    int seen = 0;
  };
  std::vector<ScriptedFailure> failures_;
  std::map<std::string, std::vector<std::function<void(WindowHandle)>>> after_calls_;
  std::map<std::string, int> counts_;
  std::vector<SimCall> log_;
};

// The system's message text for an error code, as the simulation reports it.
std::string system_error_text(int code);

// The process id the simulation gives Explorer's windows and this
// program's, which current_process answers.
inline constexpr std::uint32_t kExplorerProcess = 2044;
inline constexpr std::uint32_t kOwnProcess = 4711;

}  // namespace platform::sim
