/*
 * Drives the wallpaper watcher over a simulated desktop, monitors and sync folder, mostly one pass
 * at a time with a clock the test sets. A pass reads the cursor, the foreground window, the tank's
 * rectangle and the cat's files, and returns events for the page and tasks for the UI thread.
 * Tests compare those events directly, and hand the tasks to the fixture when their effect on the
 * window matters. The watcher remembers what it saw and sent, so the order and times of the passes
 * are part of each test. The last test runs the real thread instead.
 */
#include "wallpaper/wallpaper_watcher.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/sim_desktop_layer.hpp"
#include "platform/sim/sim_monitors.hpp"
#include "platform/sim/sim_wallpaper_settings.hpp"
#include "platform/stop_flag.hpp"
#include "platform/stoppable_thread.hpp"
#include "support/files.hpp"
#include "support/scratch_folder.hpp"
#include "support/sim_desktop.hpp"
#include "support/test_app.hpp"
#include "wallpaper/cat_peer.hpp"
#include "wallpaper/wallpaper_geometry.hpp"
#include "wallpaper/watcher_pass.hpp"
#include "wallpaper/watcher_tasks.hpp"

namespace {

using base::Json;
using platform::ScreenRect;
using platform::WindowHandle;
using platform::sim::SimWindow;
using namespace std::chrono_literals;
namespace wp = wallpaper;

// ---- the watcher over that desktop, with a clock the test moves ----

constexpr std::uint64_t kUnixStart = 1'700'000'000'000;
const ScreenRect kScreen{0, 0, 1920, 1080};
const ScreenRect kWork{0, 0, 1920, 1040};
const ScreenRect kCatCorner{950, 40, 1615, 976};        // the tank beside the cat below
const ScreenRect kDefaultCorner{1065, 70, 1730, 1006};  // the tank with no cat known
// Position and size here, while a ScreenRect holds four edges: this cat is the box 1400, 700,
// 1700, 1000 used below. Both tank corners above are 665 by 936, so moving between them changes
// only the position.
const catlink::PixelRect kCat{1400, 700, 300, 300};

class Watcher : public ::testing::Test {
 protected:
  explicit Watcher(unsigned dpi = 96) {
    auto monitors = platform::sim::make_default_monitors();
    monitors->set_dpi(dpi);
    // The states take ownership in the next line, so the plain pointer is kept first for tests
    // that make monitor calls fail.
    monitors_ = monitors.get();
    states_->manage<platform::Monitors>(std::move(monitors));
    platform::sim::SimDesktopConfig config;
    config.dpi = dpi;
    desk_ = &test_support::manage_sim_desktop(*states_, config);
    app_ = std::make_unique<test_support::TestApp>(shell::CommandHandler{}, test_support::test_context(), states_);
    app_->open("main");
    app_->open("studio");
    for (const char* event : {wp::kWallpaperSleepEvent, wp::kWallpaperCursorEvent, wp::kMiniCursorEvent,
                              wp::kMiniRectEvent, wp::kCatGlassPeerEvent})
      for (const char* label : {"main", "studio"}) app_->listen(label, event);
    // Explorer makes the WorkerW behind the icons when asked.
    progman_ = desk_->progman();
    (void)desk_->send_message_timeout(progman_, platform::kSpawnWorkerW, 0x0D, 1, 1000);
    worker_w_ = desk_->target_worker();
  }

  // Another program's window.
  WindowHandle add_window(const std::string& cls, ScreenRect rect) {
    SimWindow w;
    w.class_name = cls;
    w.process = 9000;
    w.rect = rect;
    return desk_->add_window(w);
  }

  // Can be called again within a test: it adds another tank window and replaces the watcher, so
  // the new one remembers no sleep, cursor or peer from the last. Only a mini tank gets the sync
  // folder, the cat box and its own rectangle. The work area is asked for through a callback, so a
  // monitor failure set after this call still takes effect.
  void start(bool mini, ScreenRect tank_rect, std::optional<ScreenRect> cat_box = std::nullopt,
             std::unique_ptr<platform::RootBackgroundWatch> background = nullptr) {
    SimWindow tank;
    tank.class_name = "MarevoTank";
    tank.process = platform::sim::kOwnProcess;
    tank.parent = worker_w_;
    tank.rect = tank_rect;
    tank.style = platform::kStyleChild | platform::kStyleVisible;
    tank_ = desk_->add_window(tank);
    wp::WatcherInput input;
    input.tank_window = tank_;
    input.worker_w = worker_w_;
    input.progman = progman_;
    input.giant_rect = kScreen;
    input.is_mini = mini;
    if (mini) {
      input.sync_folder = sync_.path();
      input.cat_box = cat_box;
      input.tank_rect = tank_rect;
    }
    state_.emplace(
        *desk_, [this] { return wallpaper_geometry::primary_work_area(*monitors_); }, input, std::move(background));
  }

  // A pass `ms` after the start.
  wp::WatcherOutput pass_at(int ms) {
    now_ms_ = ms;
    return state_->pass({std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(ms),
                         kUnixStart + static_cast<std::uint64_t>(ms)});
  }
  std::uint64_t unix_now() const { return kUnixStart + static_cast<std::uint64_t>(now_ms_); }

  void write_cat(catlink::PixelRect rect, bool peeking = false) {
    Json record{{"v", 1},     {"ts", unix_now()}, {"pid", 77},         {"rect", catlink::pixel_rect_json(rect)},
                {"dpi", 1.0}, {"visible", true},  {"peeking", peeking}};
    test_support::write_bytes(sync_ / catlink::kCatWindowFile, record.dump());
  }
  void write_cat_event(std::uint64_t ts) {
    Json record{{"v", 1}, {"ts", ts}, {"seq", 9}, {"event", "tap"}, {"at", {1500, 800}}};
    test_support::write_bytes(sync_ / wp::kCatEventFile, record.dump());
  }

  // Runs the tasks as the UI thread would.
  void run(const wp::WatcherOutput& out) {
    for (const wp::WatcherTask& task : out.tasks) wp::run_watcher_task(*app_, stop_, task);
    app_->run_posted();
  }
  std::vector<test_support::TestApp::Delivered> delivered() {
    app_->run_posted();
    return app_->delivered();
  }

  // Declared first and so destroyed last: desk_ and monitors_ point into these states, and state_
  // works on the desktop until it is destroyed itself.
  std::shared_ptr<shell::ManagedStates> states_ = std::make_shared<shell::ManagedStates>();
  platform::sim::SimDesktopLayer* desk_ = nullptr;
  platform::sim::SimMonitors* monitors_ = nullptr;
  std::unique_ptr<test_support::TestApp> app_;
  test_support::ScratchFolder sync_{"marevo-watcher-sync"};
  platform::StopFlag stop_;
  WindowHandle progman_ = 0, worker_w_ = 0, tank_ = 0;
  std::optional<wp::WatcherState> state_;
  int now_ms_ = 0;
};

std::vector<std::string> names(const wp::WatcherOutput& out) {
  std::vector<std::string> n;
  for (const auto& e : out.events) n.push_back(e.name);
  return n;
}

Json cursor(double x, double y) { return Json{{"x", x}, {"y", y}}; }

// ---- cursor ----

TEST_F(Watcher, GiantTankFollowsTheCursorAndSaysNothingWhenItLeaves) {
  start(false, kScreen);
  desk_->set_cursor(platform::Point{960, 540});
  auto out = pass_at(0);
  ASSERT_EQ(names(out), std::vector<std::string>{wp::kWallpaperCursorEvent});
  EXPECT_EQ(out.events[0].payload, cursor(0.5, 0.5));
  EXPECT_TRUE(pass_at(50).events.empty()) << "the same fractions are not sent again";
  desk_->set_cursor(platform::Point{0, 1079});
  out = pass_at(100);
  ASSERT_EQ(out.events.size(), 1u);
  EXPECT_EQ(out.events[0].payload, cursor(0.0, 1079.0 / 1080));
  // The right and bottom edges lie outside: 1919 and 1079 are the last pixels within, and 1079 /
  // 1080 is the largest y that is sent. Unlike the mini tank, the giant one sends no leave mark.
  for (platform::Point outside : {platform::Point{1920, 500}, platform::Point{-1, 500}, platform::Point{5, 1080}}) {
    desk_->set_cursor(outside);
    EXPECT_TRUE(pass_at(150).events.empty());
  }
}

TEST_F(Watcher, MiniTankCursorInPhysicalPixelsAndOneLeaveMark) {
  start(true, kCatCorner, ScreenRect{1400, 700, 1700, 1000});
  desk_->set_cursor(platform::Point{1282, 508});
  auto out = pass_at(0);
  ASSERT_EQ(names(out), std::vector<std::string>{wp::kMiniCursorEvent});
  // The fractions are of the tank, not the screen: (1282 - 950) / 665 = 0.49925 and (508 - 40) /
  // 936 = 0.5.
  EXPECT_EQ(out.events[0].payload, cursor(0.4992481203007519, 0.5));
  EXPECT_EQ(base::compact_json(out.events[0].payload), R"({"x":0.4992481203007519,"y":0.5})");
  EXPECT_EQ(desk_->thread_dpi_context(), platform::DpiContext::Unaware) << "the thread's DPI context is given back";
  EXPECT_TRUE(pass_at(50).events.empty());
  // 1615 is the tank's right edge, which is already outside, so the mark -1, -1 is due.
  desk_->set_cursor(platform::Point{1615, 508});
  out = pass_at(100);
  ASSERT_EQ(names(out), std::vector<std::string>{wp::kMiniCursorEvent});
  EXPECT_EQ(out.events[0].payload, cursor(-1, -1));
  EXPECT_TRUE(pass_at(150).events.empty()) << "the leave mark is sent once";
}

// At 150 % a thread that is not DPI-aware sees scaled coordinates; the
// mini tank's are read in physical pixels all the same.
class WatcherAt150 : public Watcher {
 protected:
  WatcherAt150() : Watcher(144) {}
};

// The scale is 144 / 96 = 1.5, so an unaware read would put the tank's left edge near 950 / 1.5 =
// 633. Compared with the physical rectangle given at the start, that would look like a move and
// produce a task.
TEST_F(WatcherAt150, MiniTankCursorAndRectangleStayPhysical) {
  start(true, kCatCorner, ScreenRect{1400, 700, 1700, 1000});
  ASSERT_EQ(desk_->thread_dpi_context(), platform::DpiContext::Unaware);
  desk_->set_cursor(platform::Point{1282, 508});
  auto out = pass_at(0);
  ASSERT_EQ(names(out), std::vector<std::string>{wp::kMiniCursorEvent});
  EXPECT_EQ(out.events[0].payload, cursor(0.4992481203007519, 0.5));
  EXPECT_EQ(wp::physical_client_rect(*desk_, tank_), kCatCorner);
  EXPECT_TRUE(pass_at(50).tasks.empty()) << "an unmoved tank is not taken for a moved one";
}

TEST_F(Watcher, MiniTankOutOfTheDesktopHasNoCursor) {
  start(true, kCatCorner, ScreenRect{1400, 700, 1700, 1000});
  desk_->set_cursor(platform::Point{1282, 508});
  ASSERT_EQ(pass_at(0).events.size(), 1u);
  // The cursor and the rectangle stay as they were; only the parent changes, so the leave mark can
  // come from nothing else.
  ASSERT_FALSE(desk_->set_parent(tank_, 0).failed());
  auto out = pass_at(50);
  ASSERT_EQ(names(out), std::vector<std::string>{wp::kMiniCursorEvent});
  EXPECT_EQ(out.events[0].payload, cursor(-1, -1));
}

// ---- sleeping ----

TEST_F(Watcher, GiantTankSleepsUnderAWindowThatCoversIt) {
  struct Case {
    const char* what;
    const char* cls;
    ScreenRect rect;
    std::optional<ScreenRect> frame;
    bool zoomed = false, cloaked = false, iconic = false, hidden = false, frame_unreadable = false;
    bool sleeps = false;
  };
  // Rows with a frame have this tiny window rectangle, so only the frame can make the tank sleep.
  // The edges may fall short by 2 px but not by 3: 1078 reaches the bottom of 1080, 1077 does not.
  // A maximised window is measured against the work area instead, where 1040 is enough and 1037 is
  // not.
  const ScreenRect small{0, 0, 100, 100};
  const std::nullopt_t none = std::nullopt;
  // what, class, rectangle, frame, zoomed, cloaked, iconic, hidden, frame unreadable, sleeps
  const Case cases[] = {
      {"frame 2 px inside every edge", "Notepad", small, ScreenRect{2, 2, 1918, 1078}, 0, 0, 0, 0, 0, true},
      {"frame 3 px inside the left edge", "Notepad", small, ScreenRect{3, 0, 1920, 1080}, 0, 0, 0, 0, 0, false},
      {"frame 3 px inside the bottom edge", "Notepad", small, ScreenRect{0, 0, 1920, 1077}, 0, 0, 0, 0, 0, false},
      {"no compositor frame: the window rectangle", "Notepad", {-8, -8, 1928, 1088}, none, 0, 0, 0, 0, 1, true},
      {"maximised over the work area", "Notepad", small, ScreenRect{0, 0, 1920, 1040}, 1, 0, 0, 0, 0, true},
      {"maximised, short of the work area", "Notepad", small, ScreenRect{0, 0, 1920, 1037}, 1, 0, 0, 0, 0, false},
      {"over the work area, not maximised", "Notepad", small, ScreenRect{0, 0, 1920, 1040}, 0, 0, 0, 0, 0, false},
      {"cloaked", "Notepad", kScreen, none, 0, 1, 0, 0, 0, false},
      {"minimised", "Notepad", kScreen, none, 0, 0, 1, 0, 0, false},
      {"hidden", "Notepad", kScreen, none, 0, 0, 0, 1, 0, false},
      {"the taskbar", "Shell_TrayWnd", kScreen, none, 0, 0, 0, 0, 0, false},
      {"a second taskbar", "Shell_SecondaryTrayWnd", kScreen, none, 0, 0, 0, 0, 0, false},
      {"the desktop", "Progman", kScreen, none, 0, 0, 0, 0, 0, false},
      {"a WorkerW", "WorkerW", kScreen, none, 0, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new watcher for each row, since one kept from the row before could already be asleep and
    // would not be due for a foreground test at 0 ms.
    start(false, kScreen);
    desk_->set_cursor(platform::Point{5000, 5000});
    SimWindow w;
    w.class_name = c.cls;
    w.process = 9000;
    w.rect = c.rect;
    w.frame = c.frame;
    w.zoomed = c.zoomed;
    w.cloaked = c.cloaked;
    w.iconic = c.iconic;
    if (c.hidden) w.style &= ~platform::kStyleVisible;
    const WindowHandle h = desk_->add_window(w);
    // The first of the two compositor reads asks for cloaking, the second for the frame.
    if (c.frame_unreadable) desk_->fail({"DwmGetWindowAttribute", 5, {}, 1, 2, h});
    desk_->set_foreground(h);
    auto out = pass_at(0);
    if (c.sleeps) {
      ASSERT_EQ(names(out), std::vector<std::string>{wp::kWallpaperSleepEvent});
      EXPECT_EQ(out.events[0].payload, Json(true));
    } else {
      EXPECT_TRUE(out.events.empty());
    }
    desk_->clear_failures();
  }
}

// The same maximised window puts the tank to sleep in the table above. With no work area to
// compare, only the whole screen counts, and the frame ends 40 px short of it.
TEST_F(Watcher, MaximisedWindowWithTheMonitorUnreadableDoesNotSleep) {
  start(false, kScreen);
  desk_->set_cursor(platform::Point{5000, 5000});
  monitors_->fail("GetMonitorInfoW", 1461, "Invalid monitor handle.", -1);
  SimWindow w;
  w.class_name = "Notepad";
  w.rect = {0, 0, 1, 1};
  w.frame = ScreenRect{0, 0, 1920, 1040};
  w.zoomed = true;
  desk_->set_foreground(desk_->add_window(w));
  EXPECT_TRUE(pass_at(0).events.empty());
}

TEST_F(Watcher, ForegroundIsTestedOnceASecondAndTheDesktopWakesTheTank) {
  start(false, kScreen);
  desk_->set_cursor(platform::Point{960, 540});
  const WindowHandle editor = add_window("Notepad", kScreen);
  EXPECT_EQ(names(pass_at(0)), std::vector<std::string>{wp::kWallpaperCursorEvent});
  desk_->set_foreground(editor);
  // These 19 passes fall within the second after the first test, so the new foreground window goes
  // unseen and the call count stays at 1. The tests at 1000 and 2000 ms bring it to 3.
  for (int t = 50; t < 1000; t += 50) EXPECT_TRUE(pass_at(t).events.empty()) << t;
  EXPECT_EQ(desk_->calls("GetForegroundWindow"), 1);
  auto out = pass_at(1000);
  ASSERT_EQ(names(out), std::vector<std::string>{wp::kWallpaperSleepEvent});
  EXPECT_EQ(out.events[0].payload, Json(true));
  // Asleep, the cursor is not followed.
  desk_->set_cursor(platform::Point{100, 100});
  EXPECT_TRUE(pass_at(1500).events.empty());
  // Clicking the desktop wakes it at the next test, and the cursor is sent
  // again even where it was before.
  desk_->set_cursor(platform::Point{960, 540});
  desk_->set_foreground(worker_w_);
  EXPECT_TRUE(pass_at(1950).events.empty());
  out = pass_at(2000);
  // The wake event comes before the cursor, so the page is awake when the position reaches it.
  ASSERT_EQ(names(out), (std::vector<std::string>{wp::kWallpaperSleepEvent, wp::kWallpaperCursorEvent}));
  EXPECT_EQ(out.events[0].payload, Json(false));
  EXPECT_EQ(out.events[1].payload, cursor(0.5, 0.5));
  EXPECT_EQ(desk_->calls("GetForegroundWindow"), 3);
}

// ---- the cat ----

TEST_F(Watcher, CatFilesAreReadTenTimesASecond) {
  start(true, kCatCorner, ScreenRect{1400, 700, 1700, 1000});
  desk_->set_cursor(platform::Point{0, 0});
  int placed = 0;
  // Twenty passes, 50 ms apart, each find a new cat position, but the file is read every 100 ms,
  // which gives 10 placements. The first position is 1401 rather than the 1400 given at the start,
  // so the read at 0 ms counts too.
  for (int t = 0; t < 1000; t += 50) {
    now_ms_ = t;
    write_cat({1401 + t, 700, 300, 300});  // the cat walks on every pass
    for (const auto& task : pass_at(t).tasks) placed += std::holds_alternative<wp::PlaceMiniTank>(task);
  }
  EXPECT_EQ(placed, 10);
}

// A desktop that publishes a new root background makes the page ask for
// its backdrop again, once per change.
TEST_F(Watcher, ANewRootBackgroundTellsThePageOnce) {
  platform::sim::SimWallpaperSettings settings;
  start(true, kDefaultCorner, std::nullopt, settings.watch_root_background());
  desk_->set_cursor(platform::Point{0, 0});
  EXPECT_TRUE(pass_at(0).events.empty());
  settings.set_root_background("one");
  EXPECT_EQ(names(pass_at(50)), std::vector<std::string>{wp::kMiniRectEvent});
  EXPECT_TRUE(pass_at(100).events.empty());
  // Two changes between passes make one event, because the watcher only learns that something
  // changed since it last looked.
  settings.set_root_background(std::nullopt);
  settings.set_root_background("two");
  EXPECT_EQ(names(pass_at(150)), std::vector<std::string>{wp::kMiniRectEvent});
}

TEST_F(Watcher, ACatThatAppearsMovesTheTankIntoItsCorner) {
  start(true, kDefaultCorner);
  desk_->set_cursor(platform::Point{0, 0});
  EXPECT_TRUE(pass_at(0).tasks.empty());
  now_ms_ = 100;
  write_cat(kCat);
  auto out = pass_at(100);
  ASSERT_EQ(out.tasks.size(), 1u);
  const auto* place = std::get_if<wp::PlaceMiniTank>(&out.tasks[0]);
  ASSERT_TRUE(place);
  EXPECT_EQ(place->cat_box, (ScreenRect{1400, 700, 1700, 1000}));
  run(out);
  EXPECT_EQ(desk_->rect_of(tank_), kCatCorner);
  auto events = delivered();
  ASSERT_EQ(events.size(), 1u);
  // The fixture listens in both windows, so a single delivery shows that the event goes to the
  // main window alone.
  EXPECT_EQ(events[0].window, "main");
  EXPECT_EQ(events[0].event, wp::kMiniRectEvent);
  EXPECT_EQ(events[0].payload, Json(nullptr));

  // The next pass sees the new rectangle: the desktop is repainted behind
  // it and the page told again.
  out = pass_at(150);
  ASSERT_EQ(out.tasks.size(), 1u);
  const auto* moved = std::get_if<wp::MiniTankMoved>(&out.tasks[0]);
  ASSERT_TRUE(moved);
  // The placing task does not tell the watcher about the move. The next pass finds it by comparing
  // the tank's rectangle with the one it remembers, so a move made by anything else is noticed in
  // the same way.
  EXPECT_EQ(moved->old_rect, kDefaultCorner);
  EXPECT_EQ(moved->new_rect, kCatCorner);
  EXPECT_EQ(moved->worker_w, worker_w_);
  EXPECT_EQ(moved->progman, progman_);
  run(out);
  EXPECT_EQ(delivered().size(), 2u);

  // The same box again places nothing; a cat that vanishes leaves the tank.
  now_ms_ = 200;
  write_cat(kCat);
  EXPECT_TRUE(pass_at(200).tasks.empty());
  std::filesystem::remove(sync_ / catlink::kCatWindowFile);
  EXPECT_TRUE(pass_at(300).tasks.empty());
  EXPECT_EQ(desk_->rect_of(tank_), kCatCorner);
}

TEST_F(Watcher, PlacingATankAlreadyInTheCornerDoesNothing) {
  start(true, kCatCorner);
  // The task works out the corner from the cat box itself and compares it with where the tank is.
  // Without that check a needless move and page event would follow.
  wp::run_watcher_task(*app_, stop_, wp::PlaceMiniTank{tank_, worker_w_, ScreenRect{1400, 700, 1700, 1000}});
  EXPECT_EQ(desk_->calls("SetWindowPos"), 0);
  EXPECT_TRUE(delivered().empty());
}

TEST_F(Watcher, TasksAfterTheStopFlagDoNothing) {
  start(true, kDefaultCorner);
  desk_->set_cursor(platform::Point{0, 0});
  write_cat(kCat);
  auto out = pass_at(0);
  // Moving the window by hand makes the second pass return a moved task beside the placing task of
  // the first, so both kinds are tried. The flag counts when a task runs, not when it is made,
  // since a task may still be queued as the watcher stops.
  desk_->move_window(tank_, {1000, 70, 1665, 1006});
  auto more = pass_at(50);
  out.tasks.insert(out.tasks.end(), more.tasks.begin(), more.tasks.end());
  ASSERT_EQ(out.tasks.size(), 2u);
  stop_.raise();
  run(out);
  EXPECT_EQ(desk_->calls("SetWindowPos"), 0);
  EXPECT_EQ(desk_->rect_of(tank_), (ScreenRect{1000, 70, 1665, 1006}));
  EXPECT_TRUE(delivered().empty());
}

TEST_F(Watcher, ThePeerFollowsTheCatBesideTheGlass) {
  start(true, kCatCorner, ScreenRect{1400, 700, 1700, 1000});
  desk_->set_cursor(platform::Point{0, 0});
  write_cat(kCat);
  auto out = pass_at(0);
  ASSERT_EQ(names(out), std::vector<std::string>{wp::kCatGlassPeerEvent});
  const Json& peer = out.events[0].payload;
  EXPECT_EQ(peer["ts"], unix_now());
  EXPECT_EQ(peer["catSide"], "right");
  // The cat's box as fractions of the tank: x is (1400 - 950) / 665, y is (700 - 40) / 936, and
  // the size is 300 over each side.
  EXPECT_EQ(peer["catRect"], Json::array({450.0 / 665, 660.0 / 936, 300.0 / 665, 300.0 / 936}));
  EXPECT_EQ(peer["devSandbox"], false);
  EXPECT_EQ(peer["catEvent"], Json(nullptr));
  EXPECT_TRUE(pass_at(100).events.empty()) << "an unchanged peer is not sent again";

  // A fresh paw event rides along.
  write_cat_event(unix_now() - 500);
  out = pass_at(200);
  ASSERT_EQ(names(out), std::vector<std::string>{wp::kCatGlassPeerEvent});
  EXPECT_EQ(out.events[0].payload["catEvent"]["seq"], 9);

  // Peeking: the peer goes, once.
  now_ms_ = 300;
  write_cat(kCat, true);
  out = pass_at(300);
  ASSERT_EQ(names(out), std::vector<std::string>{wp::kCatGlassPeerEvent});
  EXPECT_EQ(out.events[0].payload, Json(nullptr));
  now_ms_ = 400;
  write_cat(kCat, true);
  EXPECT_TRUE(pass_at(400).events.empty());
}

// A null peer is sent only to end one that was sent before, so a cat that peeks from the start
// causes no event at all.
TEST_F(Watcher, APeekingCatNeverMakesAPeer) {
  start(true, kCatCorner, ScreenRect{1400, 700, 1700, 1000});
  desk_->set_cursor(platform::Point{0, 0});
  for (int t = 0; t < 500; t += 100) {
    now_ms_ = t;
    write_cat(kCat, true);
    EXPECT_TRUE(pass_at(t).events.empty()) << t;
  }
}

TEST_F(Watcher, ACatWalkingAwayEndsThePeerOnce) {
  start(true, kCatCorner, ScreenRect{1400, 700, 1700, 1000});
  desk_->set_cursor(platform::Point{0, 0});
  write_cat(kCat);
  ASSERT_EQ(pass_at(0).events.size(), 1u);
  int nulls = 0;
  for (int t = 100; t <= 600; t += 100) {
    now_ms_ = t;
    // The cat moves 200 px per pass, from 1600 at 100 ms to 2600 at 600 ms, while the tank stays
    // because no task is run. Only null peers are counted, as ordinary ones may still be sent
    // while the cat is near.
    write_cat({1400 + t * 2, 700, 300, 300});
    for (const auto& e : pass_at(t).events) nulls += e.name == wp::kCatGlassPeerEvent && e.payload.is_null();
  }
  EXPECT_EQ(nulls, 1);
}

TEST_F(Watcher, OnlyARecentPawEventIsPassedOn) {
  struct Case {
    const char* what;
    std::int64_t age_ms;
    bool passed;
  };
  // The limit of 2000 ms is inclusive, and an event stamped even 1 ms ahead of the clock is
  // dropped. The peer itself is sent in every case, with only its catEvent null.
  const Case cases[] = {
      {"just now", 0, true},
      {"2000 ms ago", 2000, true},
      {"2001 ms ago", 2001, false},
      {"1 ms in the future", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(true, kCatCorner, ScreenRect{1400, 700, 1700, 1000});
    now_ms_ = 5000;
    write_cat(kCat);
    write_cat_event(static_cast<std::uint64_t>(static_cast<std::int64_t>(unix_now()) - c.age_ms));
    auto out = pass_at(5000);
    ASSERT_EQ(names(out), std::vector<std::string>{wp::kCatGlassPeerEvent});
    EXPECT_EQ(out.events[0].payload["catEvent"].is_null(), !c.passed);
  }
}

TEST_F(Watcher, NoPeerWithoutASyncFolderOrATankRectangle) {
  start(true, kCatCorner, ScreenRect{1400, 700, 1700, 1000});
  desk_->set_cursor(platform::Point{0, 0});
  write_cat(kCat);
  // The cat record and the sync folder are in place, so the missing rectangle alone holds the peer
  // back. Its fractions divide by the tank's width, which is 0 here.
  desk_->move_window(tank_, {950, 40, 950, 976});  // no width: no rectangle
  EXPECT_TRUE(pass_at(0).events.empty());
}

// ---- the thread ----

std::string thread_name(platform::StoppableThread& t) {
  // Linux keeps at most 15 characters of a thread name plus the ending zero, so 32 bytes are
  // ample. The test therefore expects the first 15 letters, "marevo-wallpape", and reads them
  // before the join, while the thread still exists.
  char name[32] = {};
  pthread_getname_np(t.native_handle(), name, sizeof name);
  return name;
}

TEST_F(Watcher, ThreadEmitsWithoutTheUiThreadAndStopsPromptly) {
  start(false, kScreen);
  desk_->set_cursor(platform::Point{960, 540});
  wp::WatcherInput input;
  input.tank_window = tank_;
  input.worker_w = worker_w_;
  input.progman = progman_;
  input.giant_rect = kScreen;
  auto started = wp::start_wallpaper_watcher(*app_, input);
  ASSERT_TRUE(started) << started.error();
  platform::StoppableThread& thread = started.value();
  // This thread plays the UI thread and runs nothing posted: the watcher's
  // event only waits in the queue.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (app_->posted_count() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_GT(app_->posted_count(), 0u);
  EXPECT_EQ(thread_name(thread), std::string("marevo-wallpaper-poll").substr(0, 15));
  thread.stop_and_join();
  EXPECT_FALSE(thread.running());
  // Read after the join, when nothing more can be posted. However many passes ran during the wait,
  // the unmoved cursor must have produced a single event.
  const auto events = delivered();
  ASSERT_EQ(events.size(), 1u) << "the same cursor is sent once";
  EXPECT_EQ(events[0].window, "main");
  EXPECT_EQ(events[0].event, wp::kWallpaperCursorEvent);
  EXPECT_EQ(events[0].payload, cursor(0.5, 0.5));
}

}  // namespace
