#pragma once
// What the parts of the simulated desktop share: a window's record, a
// registered hotkey, the work a call leaves for after its lock, and the
// pixel arithmetic of rectangles.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/sim_desktop_layer.hpp"

namespace platform::sim {

// Explorer's own windows, and the style the shell gives the tank window.
constexpr std::uint64_t kStyleClipSiblings = 0x04000000;
constexpr std::uint64_t kStyleClipChildren = 0x02000000;
constexpr std::uint64_t kShellPopupStyle = kStylePopup | kStyleVisible | kStyleClipSiblings | kStyleClipChildren;
constexpr std::uint64_t kShellChildStyle = kStyleChild | kStyleVisible | kStyleClipSiblings | kStyleClipChildren;
constexpr std::uint64_t kOwnStyle = kStylePopup | kStyleClipSiblings;
constexpr std::uint64_t kOwnExStyle = 0x000C0088;  // layered, app window, tool window, topmost

inline std::int32_t clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

inline ScreenRect offset(const ScreenRect& r, std::int64_t dx, std::int64_t dy) {
  return {clamp32(r.left + dx), clamp32(r.top + dy), clamp32(r.right + dx), clamp32(r.bottom + dy)};
}

// The compositor's frame as edge offsets from the window rectangle.
inline ScreenRect frame_offsets_of(const ScreenRect& frame, const ScreenRect& rect) {
  return {clamp32(std::int64_t{frame.left} - rect.left), clamp32(std::int64_t{frame.top} - rect.top),
          clamp32(std::int64_t{frame.right} - rect.right), clamp32(std::int64_t{frame.bottom} - rect.bottom)};
}

// `code` with `text`, or with the system's text for it when `text` is empty.
inline OsError os_error(int code, std::string text = {}) {
  return OsError{code, text.empty() ? system_error_text(code) : std::move(text)};
}

struct SimDesktopLayer::Win {
  WindowHandle handle = 0;
  std::string class_name;
  std::uint32_t process = 0;
  WindowHandle parent = 0;  // root_ for a top-level window
  ScreenRect rect;          // physical screen pixels
  ScreenRect normal;        // the restored rectangle, physical screen pixels
  std::uint64_t style = 0;
  std::uint64_t ex_style = 0;
  bool iconic = false;
  bool zoomed = false;
  bool cloaked = false;
  // The compositor's frame as edge offsets from `rect`, so it follows the window.
  std::optional<ScreenRect> frame_offsets;
  // The blending a layered window was given; none: never set.
  std::optional<LayeredAttributes> layered;
  bool own = false;
  std::optional<WindowHooks> hooks;
};

struct SimDesktopLayer::Hotkey {
  WindowHandle window = 0;  // 0: another program
  int id = 0;
  std::uint32_t modifiers = 0;
  std::uint32_t virtual_key = 0;
  // The same key: whether repeats press it again is no part of it.
  bool is(std::uint32_t mods, std::uint32_t key) const {
    return (modifiers & ~kModNoRepeat) == (mods & ~kModNoRepeat) && virtual_key == key;
  }
};

// Work to do once the mutex is released: hooks and after-call actions.
struct SimDesktopLayer::Pending {
  std::vector<std::function<void()>> actions;
  void run() {
    for (auto& a : actions) a();
  }
};

// Holds the mutex for one call and runs its pending work after releasing it.
class SimDesktopLayer::Scope {
 public:
  explicit Scope(const SimDesktopLayer& layer) : lock_(layer.mutex_) {}
  ~Scope() {
    lock_.unlock();
    pending.run();
  }
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  Pending pending;

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace platform::sim
