/*
 * Tests how the tank leaves the wallpaper: the session that holds the window's former state is
 * closed, the window is taken out of the desktop layer, and only then do the stored choice and the
 * tank state change. The tests run the whole leave, or the closing of the session alone, against a
 * simulated desktop and look at the window, the session, the preference file and the events.
 * Several make a step fail, to show that what remains is enough for a second leave to finish the
 * work.
 */
#include "wallpaper/wallpaper_leave.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/desktop_calls.hpp"
#include "desktop/wallpaper_mode.hpp"
#include "support/files.hpp"
#include "support/pressed_tank.hpp"
#include "wallpaper/leave_desktop.hpp"
#include "wallpaper/wallpaper_pref.hpp"

namespace {

namespace fs = std::filesystem;
using desktop::Coverage;
using desktop::TankTier;
using desktop::ViewMode;
using shell::Rect;
using test_support::kAttachedExStyle;
using test_support::kAttachedStyle;

constexpr std::uint64_t kShownStyle = 0x94000000;
constexpr std::uint64_t kOwnExStyle = 0x000C0088;
// The extended style that a repair leaves when no session is there to give back the window's own.
// It lacks some of the bits of kOwnExStyle, so the two show which path was taken.
constexpr std::uint64_t kRepairedExStyle = 0x00080080;
// A shell Rect is a position and a size, unlike a ScreenRect with its four edges: 1286 plus a
// width of 634 ends at 1920, the right edge of the screen.
constexpr Rect kMiniWindow{1286, 0, 634, 1036};

// The mini tank docked right and shown, its page listening.
class WallpaperLeave : public test_support::TankFixture {
 protected:
  WallpaperLeave() {
    window = &open_tank();
    window->rect = kMiniWindow;
    window->visible = true;
    app->listen("main", "cat-glass-peer");
    // Kept apart from the window object, so the simulated desktop can still be asked about the
    // handle without it.
    handle = window->native_handle().value();
  }
  ~WallpaperLeave() override { test_support::drop_session(*this); }

  platform::sim::SimDesktopLayer& sim() { return sim_desktop(); }
  fs::path pref_file() { return data_folder() / "wallpaper-pref.json"; }
  bool session_open() { return state().wallpaper_session.lock()->has_value(); }
  int peer_nulls() {
    // Events may still be waiting as posted work, so that work runs first; counting straight away
    // could miss them.
    app->run_posted();
    int n = 0;
    for (const auto& d : app->delivered())
      if (d.event == "cat-glass-peer" && d.window == "main" && d.payload.is_null()) ++n;
    return n;
  }

  test_support::TestWindow* window = nullptr;
  platform::WindowHandle handle = 0;
};

TEST_F(WallpaperLeave, LeavingAnAttachedMiniTankGivesItsWindowBackAndStoresTheChoice) {
  // Stores true beforehand, so the false found after the leave must have been written by it.
  wallpaper::save_wallpaper_pref(*app, desktop::wallpaper_pref_format(), true);
  const test_support::PressedTank pressed = test_support::press_tank_in(*this, true);
  (void)take_events();

  auto left = desktop::leave_wallpaper_mode(*app);
  ASSERT_TRUE(left.ok()) << left.error();
  EXPECT_FALSE(left->attached);
  EXPECT_FALSE(left->click_through);
  EXPECT_EQ(left->coverage, Coverage::windowed);
  EXPECT_EQ(left->view_mode, ViewMode::orbit3d);
  EXPECT_EQ(left->revision, 1u);
  EXPECT_EQ(test_support::read_bytes(pref_file()), R"({"enabled":false})");
  EXPECT_FALSE(session_open());
  EXPECT_TRUE(pressed.watcher_ended->load()) << "the watcher was joined";

  EXPECT_EQ(sim().parent_of(handle), 0u);
  EXPECT_EQ(sim().style_of(handle), kShownStyle);
  EXPECT_EQ(sim().ex_style_of(handle), kOwnExStyle);
  EXPECT_EQ(window->rect, kMiniWindow);
  EXPECT_TRUE(window->visible);
  EXPECT_FALSE(window->ignore_cursor);
  EXPECT_EQ(sim().calls("EnableWindow"), 0) << "the session gave the mini tank back whole";
  EXPECT_EQ(sim().foreground(), handle);
  EXPECT_EQ(peer_nulls(), 1);
  const auto events = take_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["attached"], false);
}

TEST_F(WallpaperLeave, LeavingTheGiantTankRepairsItAndLeavesItOnTheWorkArea) {
  struct Case {
    const char* what;
    bool attached;
  };
  // Both cases run on the same fixture, and the first one ends with the tank on the work area. The
  // window's rectangle and the tank state are therefore set again at the start of each round.
  for (const Case c : {Case{"attached", true}, Case{"not attached, left in the desktop layer", false}}) {
    SCOPED_TRACE(c.what);
    window->rect = {0, 0, 1920, 1080};
    {
      auto t = desktop::tank_state_guard(state());
      t->tier = TankTier::wallpaper;
      t->coverage = Coverage::fullscreen;
      t->view_mode = ViewMode::immersive;
      t->attached = false;
    }
    if (c.attached) {
      (void)test_support::press_tank_in(*this, false);
    } else {
      // What a restore that could not finish leaves behind.
      if (!sim().target_worker())
        (void)sim().send_message_timeout(sim().progman(), platform::kSpawnWorkerW, 0, 0, 1000);
      // Gives the window the look and the parent of a pressed tank while the state says it is not
      // attached and no session exists. The leave has no saved values to go by and must repair the
      // window from what it finds.
      sim().set_style_of(handle, kAttachedStyle);
      sim().set_ex_style_of(handle, kAttachedExStyle);
      ASSERT_FALSE(sim().set_parent(handle, sim().target_worker()).failed());
    }
    // The second round starts from the revision the first one reached, so the rise is measured
    // from here and not from zero.
    const std::uint64_t revision = tank().revision;

    auto left = desktop::leave_wallpaper_mode(*app);
    ASSERT_TRUE(left.ok()) << left.error();
    EXPECT_EQ(left->coverage, Coverage::workarea);
    EXPECT_EQ(left->view_mode, ViewMode::orbit3d);
    EXPECT_FALSE(left->attached);
    EXPECT_EQ(left->revision, revision + 1);
    EXPECT_EQ(sim().parent_of(handle), 0u);
    EXPECT_TRUE(sim().enabled_of(handle));
    EXPECT_EQ(sim().style_of(handle), kShownStyle);
    // With a session the saved extended style returns whole; without one the window gets the
    // repaired style.
    EXPECT_EQ(sim().ex_style_of(handle), c.attached ? kOwnExStyle : kRepairedExStyle);
    EXPECT_EQ(window->rect, (Rect{0, 0, 1920, 1040}));
    EXPECT_TRUE(window->visible);
    EXPECT_EQ(test_support::read_bytes(pref_file()), R"({"enabled":false})");
    EXPECT_EQ(peer_nulls(), 0) << "only the mini tank has a cat beside it";
  }
}

TEST_F(WallpaperLeave, AFailedRestoreKeepsTheSessionAndALaterLeaveCompletesIt) {
  wallpaper::save_wallpaper_pref(*app, desktop::wallpaper_pref_format(), true);
  const test_support::PressedTank pressed = test_support::press_tank_in(*this, true);
  // The window cannot be taken out of its parent, which is the point where giving up the session
  // would lose the saved state of a window still in the desktop layer.
  sim().fail("SetParent", 5);
  auto failed = desktop::leave_wallpaper_mode(*app);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "SetParent 失败: Access is denied. (os error 5)");
  EXPECT_TRUE(session_open());
  EXPECT_TRUE(pressed.watcher_ended->load()) << "its watcher is stopped all the same";
  EXPECT_TRUE(tank().attached);
  EXPECT_EQ(tank().revision, 0u);
  // The choice is still the one stored at the start, since it is written only after the window is
  // back. The file and the window therefore agree after a failure.
  EXPECT_EQ(test_support::read_bytes(pref_file()), R"({"enabled":true})");
  EXPECT_FALSE(state().busy.load());

  // The failure was used up by the first try, so this one finds the kept session and ends with the
  // window's own rectangle.
  auto left = desktop::leave_wallpaper_mode(*app);
  ASSERT_TRUE(left.ok()) << left.error();
  EXPECT_FALSE(session_open());
  EXPECT_FALSE(left->attached);
  EXPECT_EQ(sim().parent_of(handle), 0u);
  EXPECT_EQ(window->rect, kMiniWindow);
}

TEST_F(WallpaperLeave, ARepairThatFailsAfterTheSessionEndedIsCompletedByTheNextLeave) {
  window->rect = {0, 0, 1920, 1080};
  (void)test_support::press_tank_in(*this, false);
  // The restore's own move works; the repair's frame refresh does not.
  platform::sim::SimFailure second_move;
  second_move.call = "SetWindowPos";
  // Counts the calls of SetWindowPos: the first, made while the session is restored, goes through,
  // and the second, made by the repair, fails. That leaves the leave half done, with the session
  // gone and the tank still marked as attached.
  second_move.nth = 2;
  sim().fail(second_move);
  auto failed = desktop::leave_wallpaper_mode(*app);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "刷新交互窗口样式失败: Access is denied. (os error 5)");
  EXPECT_FALSE(session_open());
  EXPECT_TRUE(tank().attached) << "the tank state changes only once the leave is complete";

  // No session is left to restore from, so this leave has to finish by the repair alone and must
  // not take the missing session as a sign that all is done.
  auto left = desktop::leave_wallpaper_mode(*app);
  ASSERT_TRUE(left.ok()) << left.error();
  EXPECT_FALSE(left->attached);
  EXPECT_EQ(left->coverage, Coverage::workarea);
  EXPECT_EQ(window->rect, (Rect{0, 0, 1920, 1040}));
}

TEST_F(WallpaperLeave, ALeaveIsRefusedDuringAModeSwitchAndWithoutTheTankWindow) {
  (void)test_support::press_tank_in(*this, true);
  // Plays another mode switch that is under way. A leave that is refused did not set the flag and
  // must not clear it, or it would open the way for a third caller in the middle of that switch.
  state().busy = true;
  auto busy = desktop::leave_wallpaper_mode(*app);
  ASSERT_FALSE(busy.ok());
  EXPECT_EQ(busy.error(), "正在切换鱼缸模式");
  EXPECT_TRUE(session_open());
  EXPECT_TRUE(state().busy.load()) << "the flag stays with its holder";
  // Cleared by hand, as its holder would do; otherwise the next leave would be refused for the
  // flag and not for the missing window.
  state().busy = false;

  app->close("main");
  auto no_window = desktop::leave_wallpaper_mode(*app);
  ASSERT_FALSE(no_window.ok());
  EXPECT_EQ(no_window.error(), "主窗口不存在");
  EXPECT_TRUE(session_open());
  // This time the leave took the flag itself, so it has to give it back although it failed.
  EXPECT_FALSE(state().busy.load());
}

TEST_F(WallpaperLeave, ClosingTheSessionForTheEndNeverShowsTheWindow) {
  const test_support::PressedTank pressed = test_support::press_tank_in(*this, true);
  // The last argument marks the close as final: the window gets its parent and rectangle back but
  // stays hidden, where an ordinary leave shows it again.
  ASSERT_TRUE(wallpaper::close_wallpaper_session(*app, state().wallpaper_session, state().cat_glass, true).ok());
  EXPECT_FALSE(session_open());
  EXPECT_TRUE(pressed.watcher_ended->load());
  EXPECT_EQ(sim().parent_of(handle), 0u);
  EXPECT_EQ(window->rect, kMiniWindow);
  EXPECT_FALSE(window->visible);
  EXPECT_FALSE(sim().visible_of(handle));
  EXPECT_TRUE(tank().attached) << "closing the session alone leaves the tank state to its caller";
  EXPECT_EQ(peer_nulls(), 1);

  // With no session there is nothing to do.
  sim().clear_log();
  EXPECT_TRUE(wallpaper::close_wallpaper_session(*app, state().wallpaper_session, state().cat_glass, true).ok());
  EXPECT_TRUE(sim().call_log().empty());
}

TEST_F(WallpaperLeave, ATankWindowThatIsGoneOnlyHasTheDesktopRepainted) {
  (void)test_support::press_tank_in(*this, true);
  sim().set_stored_wallpaper("C:\\Wallpapers\\reef.jpg");
  // Closed after pressing, so the session still names a window that no longer exists. The close
  // must succeed without moving it, and the stored wallpaper is set once to paint over what the
  // tank left behind.
  app->close("main");
  ASSERT_TRUE(wallpaper::close_wallpaper_session(*app, state().wallpaper_session, state().cat_glass, false).ok());
  EXPECT_FALSE(session_open());
  EXPECT_EQ(sim().calls("SetParent"), 0);
  EXPECT_EQ(sim().calls("SetWindowPos"), 0);
  EXPECT_EQ(sim().wallpaper_sets(), 1);
  EXPECT_FALSE(sim().redraws().empty());
}

}  // namespace
