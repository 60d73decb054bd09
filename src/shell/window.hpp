#pragma once
// A native window with its web view. Every method runs on the UI thread.
#include <cstdint>
#include <optional>
#include <string>

#include "base/result.hpp"

namespace shell {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

// A monitor as a window sees it: its rectangle in physical pixels of the
// virtual screen and its scale factor (physical pixels per logical pixel).
struct MonitorInfo {
  Rect rect;
  double scale = 1.0;
  bool operator==(const MonitorInfo&) const = default;
};

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

class Window {
 public:
  explicit Window(std::string label) : label_(std::move(label)) {}
  virtual ~Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const std::string& label() const { return label_; }

  virtual base::Status show() = 0;
  virtual base::Status hide() = 0;
  virtual bool is_visible() const = 0;
  virtual base::Status set_focus() = 0;
  virtual base::Status set_title(const std::string& title) = 0;
  // Outer rectangle in physical pixels of the virtual screen.
  virtual base::Result<Rect> outer_rect() const = 0;
  virtual base::Status set_rect(const Rect& rect) = 0;
  // Moves the window's outer top-left corner (physical pixels) and keeps
  // its size.
  virtual base::Status set_position(int x, int y) = 0;
  // The smallest inner size the user may give the window, logical pixels.
  virtual base::Status set_min_size(int width, int height) = 0;
  // The monitor the window is on, and the primary monitor; an empty answer
  // when there is none.
  virtual base::Result<std::optional<MonitorInfo>> current_monitor() const = 0;
  virtual base::Result<std::optional<MonitorInfo>> primary_monitor() const = 0;
  virtual double scale_factor() const = 0;
  virtual base::Status set_always_on_top(bool on) = 0;
  // Makes this window belong to `owner` (nullptr: to none): the window
  // manager keeps it above its owner and in the owner's layer, so a window
  // kept above others does not cover it.
  virtual base::Status set_owner(const Window* owner) = 0;
  virtual base::Status set_decorations(bool on) = 0;
  virtual base::Status set_shadow(bool on) = 0;
  virtual base::Status set_skip_taskbar(bool skip) = 0;
  virtual base::Status set_background(Rgba color) = 0;
  virtual base::Status set_ignore_cursor(bool ignore) = 0;
  virtual base::Status minimize() = 0;
  virtual base::Status unminimize() = 0;
  virtual base::Status maximize() = 0;
  virtual base::Status unmaximize() = 0;
  virtual bool is_minimized() const = 0;
  virtual bool is_maximized() const = 0;
  virtual base::Status start_dragging() = 0;
  // The platform's handle of the top-level window (an X11 window id here).
  virtual base::Result<std::uintptr_t> native_handle() const = 0;
  // The address the page was loaded from.
  virtual std::string url() const = 0;

 private:
  std::string label_;
};

}  // namespace shell
