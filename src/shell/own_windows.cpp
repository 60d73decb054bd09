#include "shell/own_windows.hpp"

#include "shell/record_window.hpp"

namespace shell {
namespace {

Window* window_with_handle(App& app, platform::WindowHandle handle) {
  for (const std::string& label : app.window_labels()) {
    Window* w = app.window(label);
    if (!w) continue;
    auto native = w->native_handle();
    if (native && native.value() == handle) return w;
  }
  return nullptr;
}

platform::ScreenRect screen_rect(const Rect& r) {
  return {r.x, r.y, static_cast<std::int32_t>(static_cast<std::int64_t>(r.x) + r.width),
          static_cast<std::int32_t>(static_cast<std::int64_t>(r.y) + r.height)};
}

Rect shell_rect(const platform::ScreenRect& r) {
  return {r.left, r.top, static_cast<int>(r.width()), static_cast<int>(r.height())};
}

}  // namespace

platform::sim::OwnWindows own_windows_of(App& app) {
  platform::sim::OwnWindows own;
  own.look = [&app](platform::WindowHandle handle, bool first) {
    platform::sim::OwnWindowLook look;
    const bool ui_thread = app.on_ui_thread();
    if (!first && !ui_thread) return look;
    Window* w = window_with_handle(app, handle);
    // Off the UI thread only a record window may be read: a toolkit's
    // window belongs to the UI thread.
    if (w && !ui_thread && !dynamic_cast<RecordWindow*>(w)) return look;
    look.answered = true;
    if (!w) return look;
    auto rect = w->outer_rect();
    if (!rect) {
      look.answered = false;  // the window is there, only its rectangle is not known now
      return look;
    }
    look.window = platform::sim::OwnWindowView{screen_rect(rect.value()), w->is_visible()};
    return look;
  };
  own.update = [&app](platform::WindowHandle handle, const platform::sim::OwnWindowView& view) {
    if (!app.on_ui_thread()) return;
    Window* w = window_with_handle(app, handle);
    if (!w) return;
    // A record window is changed in place, so its own log of requests
    // holds only what the program asked of the shell.
    if (auto* record = dynamic_cast<RecordWindow*>(w)) {
      record->rect = shell_rect(view.rect);
      record->visible = view.visible;
      return;
    }
    auto rect = w->outer_rect();
    if (!rect || rect.value() != shell_rect(view.rect)) (void)w->set_rect(shell_rect(view.rect));
    if (w->is_visible() != view.visible) (void)(view.visible ? w->show() : w->hide());
  };
  return own;
}

void bind_own_windows(App& app) {
  auto* sim = dynamic_cast<platform::sim::SimDesktopLayer*>(&app.state<platform::DesktopLayer>());
  if (sim) sim->set_own_windows(own_windows_of(app));
}

}  // namespace shell
