#include "app/run_events.hpp"

#include <gtest/gtest.h>

#include <string>

#include "studio/studio_commands.hpp"
#include "support/tank_fixture.hpp"

namespace {

using desktop::TankTier;
using shell::Rect;
using shell::RunEvent;
using shell::RunEventKind;

RunEvent window_event(RunEventKind kind, std::string window) {
  RunEvent e;
  e.kind = kind;
  e.window = std::move(window);
  return e;
}

// The tank docked right and a shown studio away from it.
class RunEvents : public test_support::TankFixture {
 protected:
  RunEvents() {
    tank_window = &open_tank();
    tank_window->rect = {1286, 0, 634, 1036};
    tank_window->visible = true;
    studio::register_studio_window_commands(registry);
    EXPECT_TRUE(studio::toggle_studio(*app, std::nullopt, true).ok());
    studio_window = app->test_window("studio");
    studio_window->rect = {40, 40, 1160, 760};
  }

  bool fire(RunEvent event) {
    app::on_run_event(*app, event);
    return event.prevented;
  }

  test_support::TestWindow* tank_window = nullptr;
  test_support::TestWindow* studio_window = nullptr;
};

TEST_F(RunEvents, AStudioCloseRequestOnlyHidesIt) {
  EXPECT_TRUE(fire(window_event(RunEventKind::CloseRequested, "studio")));
  EXPECT_FALSE(studio_window->visible);
  EXPECT_EQ(app->window("studio"), studio_window);

  // A failed hide is dropped; the close stays cancelled.
  studio_window->visible = true;
  studio_window->fail_next("hide", "hide refused");
  EXPECT_TRUE(fire(window_event(RunEventKind::CloseRequested, "studio")));
  EXPECT_TRUE(studio_window->visible);
  EXPECT_EQ(app->window("studio"), studio_window);

  // Beside the giant tank the tank takes the focus.
  desktop::tank_state_guard(state())->tier = TankTier::wallpaper;
  const int focus = tank_window->focus_requests;
  EXPECT_TRUE(fire(window_event(RunEventKind::CloseRequested, "studio")));
  EXPECT_EQ(tank_window->focus_requests, focus + 1);

  app->close("studio");
  EXPECT_TRUE(fire(window_event(RunEventKind::CloseRequested, "studio")));
}

TEST_F(RunEvents, TheStudioFollowsAMovingTank) {
  struct Case {
    const char* what;
    RunEventKind kind;
    const char* window;
    TankTier tier;
    bool attached;
    bool busy;
    bool follows;
  };
  const Case cases[] = {
      {"moved", RunEventKind::WindowMoved, "main", TankTier::mini, false, false, true},
      {"resized", RunEventKind::WindowResized, "main", TankTier::large, false, false, true},
      {"scale changed", RunEventKind::ScaleFactorChanged, "main", TankTier::mini, false, false, true},
      {"during a mode switch", RunEventKind::WindowMoved, "main", TankTier::mini, false, true, false},
      {"the giant tank", RunEventKind::WindowMoved, "main", TankTier::wallpaper, false, false, false},
      {"in the desktop layer", RunEventKind::WindowResized, "main", TankTier::mini, true, false, false},
      {"the studio itself moved", RunEventKind::WindowMoved, "studio", TankTier::mini, false, false, false},
      {"a run event of no window", RunEventKind::Ready, "main", TankTier::mini, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      auto tank = desktop::tank_state_guard(state());
      tank->tier = c.tier;
      tank->attached = c.attached;
    }
    state().busy = c.busy;
    studio_window->rect = {40, 40, 1160, 760};
    EXPECT_FALSE(fire(window_event(c.kind, c.window)));
    EXPECT_EQ(studio_window->rect, (c.follows ? Rect{114, 0, 1160, 760} : Rect{40, 40, 1160, 760}));
    EXPECT_TRUE(studio_window->visible);
  }
}

TEST_F(RunEvents, OnlyAShownRestoredStudioIsPlaced) {
  struct Case {
    const char* what;
    bool tank_visible, tank_minimized, studio_visible, studio_minimized, studio_maximized;
    bool placed, studio_visible_after;
  };
  const Case cases[] = {
      {"shown", true, false, true, false, false, true, true},
      {"studio hidden", true, false, false, false, false, false, false},
      {"studio minimised", true, false, true, true, false, false, true},
      {"studio maximised", true, false, true, false, true, false, true},
      {"tank minimised: the studio hides", true, true, true, false, false, false, false},
      {"tank hidden: the studio hides", false, false, true, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tank_window->visible = c.tank_visible;
    tank_window->minimized = c.tank_minimized;
    studio_window->visible = c.studio_visible;
    studio_window->minimized = c.studio_minimized;
    studio_window->maximized = c.studio_maximized;
    studio_window->rect = {40, 40, 1160, 760};
    fire(window_event(RunEventKind::WindowMoved, "main"));
    EXPECT_EQ(studio_window->rect, (c.placed ? Rect{114, 0, 1160, 760} : Rect{40, 40, 1160, 760}));
    EXPECT_EQ(studio_window->visible, c.studio_visible_after);
  }
  // A failing placement is dropped: the next move tries again.
  tank_window->visible = true;
  tank_window->minimized = false;
  studio_window->visible = true;
  studio_window->minimized = false;
  studio_window->maximized = false;
  studio_window->fail_next("set_position", "BadWindow");
  fire(window_event(RunEventKind::WindowMoved, "main"));
  EXPECT_EQ(studio_window->rect, (Rect{40, 40, 1160, 760}));
  fire(window_event(RunEventKind::WindowMoved, "main"));
  EXPECT_EQ(studio_window->rect, (Rect{114, 0, 1160, 760}));
}

}  // namespace
