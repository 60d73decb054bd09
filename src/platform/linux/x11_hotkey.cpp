// The tank window's hotkey and hooks on the X desktop, on the UI thread:
// key grabs on the root window with every lock-key variant, a filter that
// tells presses from auto-repeats, and the display-change signals.
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform/linux/x11_connection.hpp"
#include "platform/linux/x11_desktop_internal.hpp"
#include "platform/linux/x11_window_rules.hpp"

// The X headers last: they define macros named like common words.
// clang-format off
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
// clang-format on
#undef Status

namespace platform::linux_x11 {

struct Grab {
  WindowHandle window = 0;
  int id = 0;
  unsigned keycode = 0;
  std::uint32_t modifiers = 0;  // X modifier mask
  std::vector<std::uint32_t> masks;
};

struct Hooks {
  std::map<WindowHandle, WindowHooks> windows;
  std::vector<Grab> grabs;
  RepeatFilter repeats;
  bool installed = false;
  Atom workarea = 0;
};

namespace {

// Whatever modifier Num Lock sits on; 0 when the keyboard has none.
std::uint32_t num_lock_mask(Display* display) {
  const KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(display);
  if (!map) return 0;
  std::uint32_t mask = 0;
  for (int m = 0; m < 8 && num_lock != 0 && mask == 0; ++m)
    for (int k = 0; k < map->max_keypermod; ++k)
      if (map->modifiermap[m * map->max_keypermod + k] == num_lock) mask = 1u << m;
  XFreeModifiermap(map);
  return mask;
}

void ungrab(GdkDisplay* display, const Grab& grab) {
  Display* xd = GDK_DISPLAY_XDISPLAY(display);
  gdk_x11_display_error_trap_push(display);
  for (std::uint32_t mask : grab.masks) XUngrabKey(xd, static_cast<int>(grab.keycode), mask, DefaultRootWindow(xd));
  gdk_x11_display_error_trap_pop_ignored(display);
}

void display_changed(Hooks& hooks) {
  // Copies: a callback may change the set of hooks.
  std::vector<std::function<void()>> calls;
  for (auto& [window, h] : hooks.windows)
    if (h.on_display_change) calls.push_back(h.on_display_change);
  for (auto& call : calls) call();
}

constexpr std::uint32_t kModifierBits = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

GdkFilterReturn filter_events(GdkXEvent* native, GdkEvent*, gpointer data) {
  auto& hooks = *static_cast<Hooks*>(data);
  const XEvent* e = static_cast<const XEvent*>(native);
  if (e->type == KeyPress || e->type == KeyRelease) {
    const XKeyEvent& key = e->xkey;
    for (const Grab& grab : hooks.grabs) {
      if (key.keycode != grab.keycode) continue;
      if (e->type == KeyRelease) {
        hooks.repeats.release(key.keycode, static_cast<std::uint32_t>(key.time));
        return GDK_FILTER_REMOVE;
      }
      if ((key.state & kModifierBits) != grab.modifiers) continue;
      if (hooks.repeats.press(key.keycode, static_cast<std::uint32_t>(key.time))) {
        auto found = hooks.windows.find(grab.window);
        if (found != hooks.windows.end() && found->second.on_hotkey) {
          auto call = found->second.on_hotkey;
          call(grab.id);
        }
      }
      return GDK_FILTER_REMOVE;
    }
  } else if (e->type == PropertyNotify && hooks.workarea != 0 && e->xproperty.atom == hooks.workarea &&
             e->xproperty.window == DefaultRootWindow(e->xproperty.display)) {
    display_changed(hooks);
  }
  return GDK_FILTER_CONTINUE;
}

void on_monitors_changed(GdkScreen*, gpointer data) { display_changed(*static_cast<Hooks*>(data)); }

struct DestroyData {
  Hooks* hooks;
  WindowHandle window;
};

// The window's hooks run their last callback, then go, with its grabs.
void on_window_destroyed(GtkWidget*, gpointer data) {
  auto* d = static_cast<DestroyData*>(data);
  Hooks& hooks = *d->hooks;
  auto found = hooks.windows.find(d->window);
  if (found == hooks.windows.end()) return;
  WindowHooks gone = std::move(found->second);
  hooks.windows.erase(found);
  if (gone.on_destroyed) gone.on_destroyed();
  GdkDisplay* display = gdk_display_get_default();
  for (auto it = hooks.grabs.begin(); it != hooks.grabs.end();) {
    if (it->window != d->window) {
      ++it;
      continue;
    }
    if (display) ungrab(display, *it);
    it = hooks.grabs.erase(it);
  }
}

}  // namespace

X11DesktopLayer::X11DesktopLayer() : hooks_(new Hooks) {}

X11DesktopLayer::~X11DesktopLayer() {
  // The filter and the signal are removed where GTK can still be asked;
  // otherwise they stay, as the process is ending.
  // Once installed, the hooks' record stays for the windows' destroy
  // handlers, which may still run.
  if (!hooks_->installed) {
    delete hooks_;
  } else if (on_ui_thread()) {
    gdk_window_remove_filter(nullptr, filter_events, hooks_);
    if (GdkScreen* screen = gdk_screen_get_default())
      g_signal_handlers_disconnect_by_func(screen, reinterpret_cast<gpointer>(on_monitors_changed), hooks_);
  }
}

OsStatus X11DesktopLayer::install_window_hooks(WindowHandle w, WindowHooks hooks) {
  GtkWindow* window = own_window(w);
  if (!window) return own_window_error(w);
  install_event_hooks();
  const bool first = hooks_->windows.find(w) == hooks_->windows.end();
  hooks_->windows[w] = std::move(hooks);
  if (first) {
    auto* data = new DestroyData{hooks_, w};
    g_signal_connect_data(
        window, "destroy", G_CALLBACK(on_window_destroyed), data,
        [](gpointer d, GClosure*) { delete static_cast<DestroyData*>(d); }, GConnectFlags(0));
  }
  return os_ok();
}

OsStatus X11DesktopLayer::register_hotkey(WindowHandle w, int id, std::uint32_t modifiers, std::uint32_t virtual_key) {
  if (!own_window(w)) return own_window_error(w);
  for (const Grab& g : hooks_->grabs)
    if (g.window == w && g.id == id) return shared_error(kErrorHotkeyAlreadyRegistered);
  const auto mods = x_modifiers(modifiers);
  const auto keysym = keysym_of_virtual_key(virtual_key);
  if (!mods || !keysym) return invalid_parameter();
  GdkDisplay* display = gdk_display_get_default();
  Display* xd = GDK_DISPLAY_XDISPLAY(display);
  const KeyCode keycode = XKeysymToKeycode(xd, *keysym);
  if (keycode == 0) return invalid_parameter();
  install_event_hooks();
  Grab grab{w, id, keycode, *mods, grab_masks(*mods, num_lock_mask(xd))};
  gdk_x11_display_error_trap_push(display);
  for (std::uint32_t mask : grab.masks)
    XGrabKey(xd, keycode, mask, DefaultRootWindow(xd), False, GrabModeAsync, GrabModeAsync);
  // Waits for the server's answer: another client's grab is refused.
  const int code = gdk_x11_display_error_trap_pop(display);
  if (code != 0) {
    char text[256] = {};
    XGetErrorText(xd, code, text, sizeof text);
    ungrab(display, grab);
    return OsError{code, text};
  }
  hooks_->grabs.push_back(std::move(grab));
  return os_ok();
}

void X11DesktopLayer::unregister_hotkey(WindowHandle w, int id) {
  if (!on_ui_thread()) return;
  auto& grabs = hooks_->grabs;
  auto it = std::find_if(grabs.begin(), grabs.end(), [&](const Grab& g) { return g.window == w && g.id == id; });
  if (it == grabs.end()) return;
  if (GdkDisplay* display = gdk_display_get_default()) ungrab(display, *it);
  grabs.erase(it);
}

void X11DesktopLayer::install_event_hooks() {
  if (hooks_->installed) return;
  hooks_->installed = true;
  GdkDisplay* display = gdk_display_get_default();
  hooks_->workarea = XInternAtom(GDK_DISPLAY_XDISPLAY(display), "_NET_WORKAREA", False);
  gdk_window_add_filter(nullptr, filter_events, hooks_);
  if (GdkScreen* screen = gdk_screen_get_default())
    g_signal_connect(screen, "monitors-changed", G_CALLBACK(on_monitors_changed), hooks_);
  // The work area is a property of the root window.
  GdkWindow* root = gdk_get_default_root_window();
  gdk_window_set_events(root, static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
}

}  // namespace platform::linux_x11
