#pragma once
// One round of the wallpaper watcher, without the thread: it reads the
// desktop and the sync folder and answers the events to send to the tank
// page and the window work to hand to the UI thread. The thread runs a
// pass every 50 ms; tests drive passes with their own clock. While the
// mini tank is attached, a new root background published by the desktop
// sends "mini-wallpaper-rect" too: the page then asks for its backdrop
// again.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"
#include "platform/desktop_layer.hpp"
#include "platform/wallpaper_settings.hpp"
#include "wallpaper/cat_peer.hpp"
#include "wallpaper/wallpaper_watcher.hpp"

namespace wallpaper {

// Events of the watcher, all to the window "main".
inline constexpr const char* kWallpaperSleepEvent = "wallpaper-sleep";
inline constexpr const char* kWallpaperCursorEvent = "wallpaper-cursor";
inline constexpr const char* kMiniCursorEvent = "mini-wallpaper-cursor";
inline constexpr const char* kMiniRectEvent = "mini-wallpaper-rect";
inline constexpr const char* kCatGlassPeerEvent = "cat-glass-peer";

inline constexpr std::chrono::milliseconds kWatcherPeriod{50};
inline constexpr std::chrono::milliseconds kSleepTestPeriod{1000};
inline constexpr std::chrono::milliseconds kCatPollPeriod{100};

// Where the cursor is across the tank, each in [0, 1); -1, -1 once it left
// the mini tank.
struct Cursor {
  double x = 0;
  double y = 0;
};
base::Json cursor_json(const Cursor& cursor);

// Both clocks a pass reads: the monotonic one schedules the tests, the
// Unix one dates the sync-folder records.
struct WatcherNow {
  std::chrono::steady_clock::time_point monotonic;
  std::uint64_t unix_ms = 0;
};

struct WatcherEvent {
  std::string name;
  base::Json payload;
};

// The cat moved: put the mini tank in its corner again.
struct PlaceMiniTank {
  WindowHandle tank_window = 0;
  WindowHandle worker_w = 0;
  ScreenRect cat_box;
};
// The mini tank's rectangle changed: repaint the desktop behind both.
struct MiniTankMoved {
  WindowHandle worker_w = 0;
  WindowHandle progman = 0;
  ScreenRect old_rect;
  ScreenRect new_rect;
};
using WatcherTask = std::variant<PlaceMiniTank, MiniTankMoved>;

struct WatcherOutput {
  std::vector<WatcherEvent> events;
  std::vector<WatcherTask> tasks;
};

// The primary monitor's work rectangle, or why it cannot be read.
using PrimaryWorkRead = std::function<base::Result<ScreenRect>()>;

class WatcherState {
 public:
  // `background` watches the root background for the mini tank; null
  // watches nothing.
  WatcherState(platform::DesktopLayer& layer, PrimaryWorkRead primary_work, WatcherInput input,
               std::unique_ptr<platform::RootBackgroundWatch> background = nullptr);

  WatcherOutput pass(const WatcherNow& now);

 private:
  struct Due {
    std::optional<std::chrono::steady_clock::time_point> at;  // none: at once
    bool take(std::chrono::steady_clock::time_point now, std::chrono::milliseconds period);
  };

  bool giant_covered();
  void test_sleep(WatcherOutput& out);
  std::optional<ScreenRect> watch_tank_rect(WatcherOutput& out);
  void poll_cat(const WatcherNow& now, const std::optional<ScreenRect>& tank, WatcherOutput& out);
  std::optional<Cursor> cursor_inside();
  void follow_cursor(WatcherOutput& out);

  platform::DesktopLayer& layer_;
  PrimaryWorkRead primary_work_;
  WatcherInput input_;
  std::unique_ptr<platform::RootBackgroundWatch> background_;

  bool sleeping_ = false;
  Due sleep_test_;
  Due cat_poll_;
  std::optional<ScreenRect> last_tank_;
  std::optional<ScreenRect> last_cat_;
  std::optional<Peer> last_peer_;
  bool cursor_inside_ = false;
  Cursor last_cursor_;
};

}  // namespace wallpaper
