// Messages, the cursor, the thread's DPI context, the wallpaper setting,
// and the window hooks and hotkeys on the simulated desktop.
#include <utility>

#include "platform/sim/sim_desktop_internal.hpp"

namespace platform::sim {

OsResult<std::uintptr_t> SimDesktopLayer::send_message_timeout(WindowHandle window, std::uint32_t message,
                                                               std::uintptr_t wparam, std::intptr_t lparam,
                                                               unsigned timeout_ms) {
  (void)wparam;
  (void)lparam;
  (void)timeout_ms;
  Scope s(*this);
  log("SendMessageTimeoutW", window, s.pending);
  // The scripted error is taken before the lookup, so it wins over an invalid handle and also
  // keeps the worker from being spawned.
  if (auto e = take_failure("SendMessageTimeoutW", window)) return *e;
  if (!known(window, s.pending)) return os_error(kErrorInvalidWindowHandle);
  // No window procedure runs here. This is the one message with an effect, and it needs the
  // Progman window as its target and the config switch on; other messages to a known window just
  // answer 0.
  if (window == progman_ && message == kSpawnWorkerW && config_.explorer_spawns_worker) spawn_worker();
  return std::uintptr_t{0};
}

OsResult<Point> SimDesktopLayer::cursor_pos() {
  Scope s(*this);
  log("GetCursorPos", 0, s.pending);
  if (auto e = take_failure("GetCursorPos", 0)) return *e;
  // The stored cursor is in physical pixels, so it is converted for the calling thread here, while
  // physical_cursor_pos returns it as it is.
  return to_logical(cursor_);
}

OsResult<Point> SimDesktopLayer::physical_cursor_pos() {
  Scope s(*this);
  log("GetPhysicalCursorPos", 0, s.pending);
  if (auto e = take_failure("GetPhysicalCursorPos", 0)) return *e;
  return cursor_;
}

OsResult<DpiContext> SimDesktopLayer::set_thread_dpi_context(DpiContext context) {
  Scope s(*this);
  log("SetThreadDpiAwarenessContext", 0, s.pending);
  if (auto e = take_failure("SetThreadDpiAwarenessContext", 0)) return *e;
  // The old context is returned as the new one is stored, so that a caller can put it back later.
  // A scripted failure leaves the context as it was.
  return std::exchange(thread_context(), context);
}

OsResult<std::string> SimDesktopLayer::wallpaper_path() {
  Scope s(*this);
  log("SystemParametersInfoW", 0, s.pending);
  if (auto e = take_failure("SystemParametersInfoW", 0)) return *e;
  return wallpaper_;
}

OsStatus SimDesktopLayer::set_wallpaper_path(const std::string& path) {
  Scope s(*this);
  log("SystemParametersInfoW", 0, s.pending);
  if (auto e = take_failure("SystemParametersInfoW", 0)) return *e;
  wallpaper_ = path;
  // Counts successful sets, even when the path is the same as before; a scripted failure returns
  // before this.
  ++wallpaper_sets_;
  return os_ok();
}

// ---- hooks and hotkeys ----

OsStatus SimDesktopLayer::install_window_hooks(WindowHandle window, WindowHooks hooks) {
  Scope s(*this);
  log("SetWindowSubclass", window, s.pending);
  if (auto e = take_failure("SetWindowSubclass", window)) return *e;
  Win* w = known(window, s.pending);
  if (!w) return os_error(kErrorInvalidWindowHandle);
  // The new set replaces the window's earlier hooks as a whole; the two are not chained.
  w->hooks = std::move(hooks);
  return os_ok();
}

OsStatus SimDesktopLayer::register_hotkey(WindowHandle window, int id, std::uint32_t modifiers,
                                          std::uint32_t virtual_key) {
  Scope s(*this);
  log("RegisterHotKey", window, s.pending);
  if (auto e = take_failure("RegisterHotKey", window)) return *e;
  // Window 0 is accepted without a lookup. Such an entry holds the key combination, but
  // press_hotkey finds no window and so no hook for it.
  if (window != 0 && !known(window, s.pending)) return os_error(kErrorInvalidWindowHandle);
  for (const Hotkey& k : hotkeys_) {
    // The clash test ignores window and id: a combination has one holder on the whole desktop.
    if (k.is(modifiers, virtual_key)) return os_error(kErrorHotkeyAlreadyRegistered);
  }
  hotkeys_.push_back({window, id, modifiers, virtual_key});
  return os_ok();
}

void SimDesktopLayer::unregister_hotkey(WindowHandle window, int id) {
  Scope s(*this);
  log("UnregisterHotKey", window, s.pending);
  if (take_failure("UnregisterHotKey", window)) return;
  // One id may have been registered with several combinations, since only the combination is
  // checked for clashes; this removes all of them for that window.
  std::erase_if(hotkeys_, [&](const Hotkey& k) { return k.window == window && k.id == id; });
}

}  // namespace platform::sim
