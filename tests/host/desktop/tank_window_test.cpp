/*
 * Checks how a tank window gets its rectangle and its settings. The first two tests feed tiers and
 * monitor areas to plain calculations; the fixture tests then apply the outcome to a test window
 * that records the calls it gets, so both the result and the order of steps can be compared. That
 * order is settings first, then the monitor read, then the move, then showing, so a step that
 * fails on the way leaves a hidden window hidden. The last test covers the studio window, which
 * moves or hides with the tank.
 */
#include "desktop/tank_window.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/tank_fixture.hpp"

namespace {

using desktop::Coverage;
using desktop::TankTier;
using platform::ScreenRect;
using shell::Rect;

TEST(TankWindowRect, WorkedValuesAndEdges) {
  struct Case {
    const char* what;
    TankTier tier;
    bool centered;
    ScreenRect area;
    std::optional<Rect> rect;  // none: "显示器工作区过小"
  };
  const ScreenRect work{0, 0, 1920, 1040};
  // The mini and large rectangles fit 33 % of the width for mini and 54 % by 72 % for large, with
  // 4 pixels kept free in height. On 1920 x 1040 large gives 1036.8 and 748.8, so 1037 by 749;
  // docked, x is 1920 − 1037 = 883, and y is half of 1036 − 749, cut to 143. Sizes have a floor of
  // 1, as the 1 x 5 rows show.
  const Case cases[] = {
      {"mini right-docked", TankTier::mini, false, work, Rect{1286, 0, 634, 1036}},
      {"mini centred", TankTier::mini, true, work, Rect{643, 0, 634, 1036}},
      {"large right-docked", TankTier::large, false, work, Rect{883, 143, 1037, 749}},
      {"large centred", TankTier::large, true, work, Rect{441, 143, 1037, 749}},
      {"mini on 1366 x 728", TankTier::mini, false, {0, 0, 1366, 728}, Rect{915, 0, 451, 724}},
      {"large on 1366 x 728", TankTier::large, false, {0, 0, 1366, 728}, Rect{628, 100, 738, 524}},
      // A taskbar on the left: the right-docked tank still ends on the right edge.
      {"mini beside a left taskbar", TankTier::mini, false, {48, 0, 1920, 1080}, Rect{1302, 0, 618, 1076}},
      {"mini centred beside a left taskbar", TankTier::mini, true, {48, 0, 1920, 1080}, Rect{675, 0, 618, 1076}},
      {"an area below the origin", TankTier::large, false, {-1920, -200, 0, 880}, Rect{-1037, -51, 1037, 778}},
      // Halves round away from zero: 50 × 0.33 = 16.5, 25 × 0.54 = 13.5.
      {"mini width from a half", TankTier::mini, false, {0, 0, 50, 100}, Rect{33, 0, 17, 96}},
      {"large width from a half", TankTier::large, true, {0, 0, 25, 100}, Rect{5, 12, 14, 72}},
      // The narrowest and lowest areas that still hold a tank.
      {"1 x 5 mini", TankTier::mini, false, {0, 0, 1, 5}, Rect{0, 0, 1, 1}},
      {"1 x 5 large", TankTier::large, false, {0, 0, 1, 5}, Rect{0, 0, 1, 1}},
      {"too narrow", TankTier::mini, false, {0, 0, 0, 1080}, std::nullopt},
      {"inverted", TankTier::large, false, {100, 0, 50, 1080}, std::nullopt},
      {"too low", TankTier::mini, false, {0, 0, 1920, 4}, std::nullopt},
      {"too low for large", TankTier::large, false, {0, 0, 1920, 3}, std::nullopt},
      // Edges far apart: sizes saturate at the 32-bit maximum.
      {"mini on the widest area",
       TankTier::mini,
       false,
       {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
       Rect{730144440, INT32_MIN, 1417339207, INT32_MAX}},
      // The giant tank takes the area as it is.
      {"giant", TankTier::wallpaper, false, {0, 0, 1920, 1080}, Rect{0, 0, 1920, 1080}},
      {"giant centred", TankTier::wallpaper, true, {48, 0, 1920, 1040}, Rect{48, 0, 1872, 1040}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto rect = desktop::tank_window_rect(c.tier, c.centered, c.area);
    if (c.rect) {
      ASSERT_TRUE(rect.ok()) << rect.error();
      EXPECT_EQ(rect.value(), *c.rect);
    } else {
      ASSERT_FALSE(rect.ok());
      EXPECT_EQ(rect.error(), "显示器工作区过小");
    }
  }
}

TEST(TankWindowRect, OnlyTheFullScreenGiantUsesTheWholeMonitor) {
  for (Coverage coverage : {Coverage::windowed, Coverage::fullscreen, Coverage::workarea, Coverage::desktop}) {
    EXPECT_EQ(desktop::placed_on_full_monitor(TankTier::wallpaper, coverage), coverage == Coverage::fullscreen);
    EXPECT_FALSE(desktop::placed_on_full_monitor(TankTier::mini, coverage));
    EXPECT_FALSE(desktop::placed_on_full_monitor(TankTier::large, coverage));
  }
}

class TankWindowMode : public test_support::TankFixture {};

TEST_F(TankWindowMode, SettingsOfEachTierInOrderThenPlaceAndShow) {
  struct Case {
    TankTier tier;
    Coverage coverage;
    bool on_top, skip_taskbar;
    shell::Rgba background;
    Rect rect;
  };
  // Full screen puts the large tank on top but leaves its rectangle as in the windowed row; the
  // giant rows tell the monitor's 1080 lines from the work area's 1040. Mini is the one tier here
  // with a transparent background and no taskbar button.
  const Case cases[] = {
      {TankTier::mini, Coverage::windowed, true, true, {0, 0, 0, 0}, {1286, 0, 634, 1036}},
      {TankTier::large, Coverage::windowed, false, false, {23, 39, 42, 255}, {883, 143, 1037, 749}},
      {TankTier::large, Coverage::fullscreen, true, false, {23, 39, 42, 255}, {883, 143, 1037, 749}},
      {TankTier::wallpaper, Coverage::fullscreen, true, false, {23, 39, 42, 255}, {0, 0, 1920, 1080}},
      {TankTier::wallpaper, Coverage::workarea, false, false, {23, 39, 42, 255}, {0, 0, 1920, 1040}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(desktop::tank_tier_name(c.tier)) + " " + std::string(desktop::coverage_name(c.coverage)));
    auto& w = app->open("main");
    // Starts minimised, maximised and hidden so that the undoing steps have something to do. The
    // assignments go straight to the fields and leave no entry in calls.
    w.minimized = true;
    w.maximized = true;
    w.visible = false;
    ASSERT_TRUE(desktop::apply_tank_window_mode(*app, w, c.tier, false, c.coverage).ok());
    // The whole list is compared, so an added, dropped or swapped step fails here. show comes
    // after set_rect, so the window does not appear at its old place first.
    EXPECT_EQ(w.calls,
              (std::vector<std::string>{"unminimize", "unmaximize", "set_always_on_top", "set_decorations",
                                        "set_skip_taskbar", "set_shadow", "set_background", "set_rect", "show"}));
    EXPECT_FALSE(w.minimized);
    EXPECT_FALSE(w.maximized);
    EXPECT_EQ(w.always_on_top, c.on_top);
    EXPECT_FALSE(w.decorations);
    EXPECT_EQ(w.skip_taskbar, c.skip_taskbar);
    EXPECT_FALSE(w.shadow);
    EXPECT_EQ(w.background.r, c.background.r);
    EXPECT_EQ(w.background.a, c.background.a);
    EXPECT_EQ(w.rect, c.rect);
    EXPECT_TRUE(w.visible);
    app->close("main");
  }
}

TEST_F(TankWindowMode, AnUnmaximisedWindowIsNotUnmaximisedAgain) {
  auto& w = app->open("main");
  ASSERT_TRUE(desktop::apply_tank_window_mode(*app, w, TankTier::mini, false, Coverage::windowed).ok());
  // The fixture's window is not maximised at first, so unmaximize is missing from the calls and
  // the second entry is already the first setting.
  EXPECT_EQ(w.calls.front(), "unminimize");
  EXPECT_EQ(w.calls.at(1), "set_always_on_top");
}

TEST_F(TankWindowMode, TheFirstFailingStepEndsIt) {
  auto& w = app->open("main");
  w.visible = false;
  const Rect before = w.rect;
  // The failure is used up by the call it hits: the later runs in this test get past this step.
  w.fail_next("set_skip_taskbar", "no taskbar");
  auto s = desktop::apply_tank_window_mode(*app, w, TankTier::large, false, Coverage::windowed);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), "no taskbar");
  EXPECT_EQ(w.calls.back(), "set_skip_taskbar");
  EXPECT_EQ(w.rect, before);

  // A failed monitor read or move leaves the window where it was, not shown.
  w.calls.clear();
  monitors->fail("GetMonitorInfoW", 1461, "Invalid monitor handle.");
  s = desktop::apply_tank_window_mode(*app, w, TankTier::large, false, Coverage::windowed);
  EXPECT_EQ(s.error(), "读取主显示器失败: Invalid monitor handle. (os error 1461)");
  // set_background being last shows that the monitor is read after the settings and before
  // set_rect, so a failed read cannot touch the rectangle.
  EXPECT_EQ(w.calls.back(), "set_background");
  EXPECT_FALSE(w.visible);

  w.fail_next("set_rect", "BadValue");
  s = desktop::apply_tank_window_mode(*app, w, TankTier::large, false, Coverage::windowed);
  EXPECT_EQ(s.error(), "调整鱼缸窗口位置和尺寸失败: BadValue");
  EXPECT_EQ(w.rect, before);
  EXPECT_FALSE(w.visible);

  // A work area 4 high has nothing left once the 4 free pixels are taken off. place_tank_window is
  // called directly, so the size check is seen without the settings steps.
  monitors->set_monitors({{{0, 0, 1920, 4}, {0, 0, 1920, 4}}});
  s = desktop::place_tank_window(*app, w, TankTier::mini, false, Coverage::windowed);
  EXPECT_EQ(s.error(), "显示器工作区过小");
  EXPECT_EQ(w.rect, before);
}

TEST_F(TankWindowMode, MainWindowAndTheStudioFollowingIt) {
  auto missing = desktop::main_window(*app);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "主窗口不存在");

  // No studio: nothing to follow. No tank: nothing either.
  auto& studio = app->open("studio");
  desktop::follow_tank_with_studio(*app, TankTier::mini);
  EXPECT_TRUE(studio.calls.empty());

  auto& tank = app->open("main");
  EXPECT_EQ(desktop::main_window(*app).value(), &tank);
  tank.visible = true;
  studio.visible = true;
  tank.rect = Rect{1286, 0, 634, 1036};
  // The studio starts at y 500 so that the move to y 0 shows.
  studio.rect = Rect{0, 500, 800, 600};
  desktop::follow_tank_with_studio(*app, TankTier::mini);
  EXPECT_TRUE(studio.visible);
  EXPECT_EQ(studio.rect.y, 0) << "the shown studio moves beside the tank";
  EXPECT_LT(studio.rect.x + studio.rect.width, tank.rect.x);
  // Minimised is enough to hide the studio, though the tank's visible flag is still set.
  tank.minimized = true;
  desktop::follow_tank_with_studio(*app, TankTier::mini);
  EXPECT_FALSE(studio.visible);
  // Shown again by hand, so that the next hide can be put down to the tank's visible flag, now
  // that minimized is cleared.
  studio.visible = true;
  tank.minimized = false;
  tank.visible = false;
  desktop::follow_tank_with_studio(*app, TankTier::large);
  EXPECT_FALSE(studio.visible);
}

}  // namespace
