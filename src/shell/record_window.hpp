#pragma once
// A window that is its record alone: each operation changes a field and
// succeeds. The browser backend's windows are these (their pages show in
// whatever browser opened the window's address), and so are the host
// tests' windows, which make operations fail through `check`.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "shell/context.hpp"
#include "shell/window.hpp"

namespace shell {

class RecordWindow : public Window {
 public:
  RecordWindow(const WindowRecord& r, std::uintptr_t native, std::string page_address)
      : Window(r.label),
        record(r),
        title(r.title),
        rect{r.x.value_or(0), r.y.value_or(0), r.width, r.height},
        visible(r.visible),
        always_on_top(r.always_on_top),
        decorations(r.decorations),
        shadow(r.shadow),
        skip_taskbar(r.skip_taskbar),
        maximized(r.maximized),
        min_width(r.min_width),
        min_height(r.min_height),
        handle(native),
        address(std::move(page_address)) {}

  // Showing leaves a minimised window minimised, as a real window's show does.
  base::Status show() override {
    return change("show", [&] { visible = true; });
  }
  base::Status hide() override {
    return change("hide", [&] { visible = false; });
  }
  bool is_visible() const override { return visible; }
  base::Status set_focus() override {
    return change("set_focus", [&] { ++focus_requests; });
  }
  base::Status set_title(const std::string& t) override {
    return change("set_title", [&] { title = t; });
  }
  base::Result<Rect> outer_rect() const override { return rect; }
  base::Status set_rect(const Rect& r) override {
    return change("set_rect", [&] { rect = r; });
  }
  base::Status set_position(int x, int y) override {
    return change("set_position", [&] {
      rect.x = x;
      rect.y = y;
    });
  }
  base::Status set_min_size(int width, int height) override {
    return change("set_min_size", [&] {
      min_width = width;
      min_height = height;
    });
  }
  // The monitor that holds the window's centre; the first monitor is the
  // primary one.
  base::Result<std::optional<MonitorInfo>> current_monitor() const override {
    const long cx = static_cast<long>(rect.x) + rect.width / 2;
    const long cy = static_cast<long>(rect.y) + rect.height / 2;
    for (const MonitorInfo& m : monitors) {
      if (cx >= m.rect.x && cx < static_cast<long>(m.rect.x) + m.rect.width && cy >= m.rect.y &&
          cy < static_cast<long>(m.rect.y) + m.rect.height)
        return std::optional<MonitorInfo>(m);
    }
    return std::optional<MonitorInfo>();
  }
  base::Result<std::optional<MonitorInfo>> primary_monitor() const override {
    if (monitors.empty()) return std::optional<MonitorInfo>();
    return std::optional<MonitorInfo>(monitors.front());
  }
  double scale_factor() const override { return scale; }
  base::Status set_always_on_top(bool on) override {
    return change("set_always_on_top", [&] { always_on_top = on; });
  }
  base::Status set_owner(const Window* o) override {
    return change("set_owner", [&] { owner = o ? o->label() : std::string(); });
  }
  base::Status set_decorations(bool on) override {
    return change("set_decorations", [&] { decorations = on; });
  }
  base::Status set_shadow(bool on) override {
    return change("set_shadow", [&] { shadow = on; });
  }
  base::Status set_skip_taskbar(bool skip) override {
    return change("set_skip_taskbar", [&] { skip_taskbar = skip; });
  }
  base::Status set_background(Rgba c) override {
    return change("set_background", [&] { background = c; });
  }
  base::Status set_ignore_cursor(bool ignore) override {
    return change("set_ignore_cursor", [&] { ignore_cursor = ignore; });
  }
  base::Status minimize() override {
    return change("minimize", [&] { minimized = true; });
  }
  base::Status unminimize() override {
    return change("unminimize", [&] { minimized = false; });
  }
  base::Status maximize() override {
    return change("maximize", [&] { maximized = true; });
  }
  base::Status unmaximize() override {
    return change("unmaximize", [&] { maximized = false; });
  }
  bool is_minimized() const override { return minimized; }
  bool is_maximized() const override { return maximized; }
  base::Status start_dragging() override {
    return change("start_dragging", [&] { ++drags; });
  }
  base::Result<std::uintptr_t> native_handle() const override { return handle; }
  std::string url() const override { return address; }

  WindowRecord record;  // as created
  std::string title;
  Rect rect;
  bool visible;
  bool always_on_top;
  std::string owner;  // the owner's label, empty for none
  bool decorations;
  bool shadow;
  bool skip_taskbar;
  bool maximized;
  int min_width;
  int min_height;
  // The screen this record lives on: one 1920 x 1080 monitor at scale 1
  // unless a test says otherwise.
  std::vector<MonitorInfo> monitors{MonitorInfo{Rect{0, 0, 1920, 1080}, 1.0}};
  bool minimized = false;
  bool ignore_cursor = false;
  Rgba background{};
  double scale = 1.0;
  int focus_requests = 0;
  int drags = 0;
  std::uintptr_t handle;
  std::string address;

 protected:
  // Asked before every change with the operation's name; a failure is the
  // operation's answer and the record stays as it was.
  virtual base::Status check(const char* operation) {
    (void)operation;
    return base::Status::success();
  }

 private:
  template <class Change>
  base::Status change(const char* operation, Change&& apply) {
    if (base::Status allowed = check(operation); !allowed) return allowed;
    apply();
    return base::Status::success();
  }
};

}  // namespace shell
