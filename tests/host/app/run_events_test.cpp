/*
 * Hands run events to on_run_event and checks what becomes of the windows, the desktop layer
 * session, the background threads and the exit itself. RunEvents sets up a docked tank and a shown
 * studio, and fire() answers whether the event was cancelled. RunEventsAttached adds a session in
 * the simulated desktop layer, a tray icon and a page that listens for failures. Reports and exit
 * requests are posted and not carried out at once, so reports() and quit() run the posted work
 * before they look.
 */
#include "app/run_events.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/error_reporter.hpp"
#include "desktop/desktop_calls.hpp"
#include "desktop/wallpaper_mode.hpp"
#include "economy/typing_counter/typing_counter.hpp"
#include "render_budget/budget_thread.hpp"
#include "studio/studio_commands.hpp"
#include "support/pressed_tank.hpp"
#include "support/tank_fixture.hpp"
#include "updater/updater_state.hpp"
#include "wallpaper/wallpaper_pref.hpp"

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
    // The right edge is at 1286 + 634 = 1920. The studio's expected place in the tests below is
    // worked out from this left edge.
    tank_window->rect = {1286, 0, 634, 1036};
    tank_window->visible = true;
    studio::register_studio_window_commands(registry);
    EXPECT_TRUE(studio::toggle_studio(*app, std::nullopt, true).ok());
    studio_window = app->test_window("studio");
    // Deliberately not where following the tank would put it, so that a placement shows as a
    // change.
    studio_window->rect = {40, 40, 1160, 760};
    key_counter = &app->state<typing_counter::KeyCounterSlot>();
  }

  // Takes the event by value, so the cancel mark is set on this call's own copy and cannot carry
  // over to a later one.
  bool fire(RunEvent event) {
    app::on_run_event(*app, event);
    return event.prevented;
  }

  test_support::TestWindow* tank_window = nullptr;
  test_support::TestWindow* studio_window = nullptr;
  typing_counter::KeyCounterSlot* key_counter = nullptr;
};

// The mini tank pressed into the simulated desktop layer, with its tray icon
// and its page listening for reports; giving the window back fails with
// "SetParent 失败" after fail_restores(true).
class RunEventsAttached : public RunEvents {
 protected:
  RunEventsAttached() {
    shell::TrayIconRecord record;
    record.id = app::kTrayIconId;
    record.tooltip = "Marevo · Mini tank";
    EXPECT_TRUE(app->create_tray_icon(record, {}).ok());
    tray = app->test_tray(app::kTrayIconId);
    app->listen("main", "wallpaper-error");
    attach();
  }
  // Runs before the base fixture is torn down, while the app and the simulated desktop still
  // exist.
  ~RunEventsAttached() override { test_support::drop_session(*this); }

  void attach() {
    // Leaving the desktop layer hides the window, so attaching again within a test has to show it
    // first.
    tank_window->visible = true;
    (void)test_support::press_tank_in(*this, true);
  }
  // The failure lasts until it is cleared, and its code 5 turns up at the end of kRestoreFailure.
  // Clearing it drops every failure set on the simulated desktop.
  void fail_restores(bool fail) {
    if (fail)
      sim_desktop().fail("SetParent", 5, {}, -1);
    else
      sim_desktop().clear_failures();
  }
  // Whether the tank window is still a child of the desktop layer.
  bool in_desktop_layer() { return sim_desktop().parent_of(tank_window->native_handle().value()) != 0; }

  bool session_open() { return state().wallpaper_session.lock()->has_value(); }
  // Covers everything delivered since the test began and is never reset, so a test that calls it
  // repeatedly has to compare with the earlier count.
  std::vector<std::string> reports() {
    app->run_posted();
    std::vector<std::string> out;
    for (const auto& d : app->delivered())
      if (d.event == "wallpaper-error" && d.window == "main") out.push_back(d.payload.get<std::string>());
    return out;
  }
  // Runs what was posted (an exit request among it) and answers whether
  // the loop was told to quit.
  bool quit() {
    app->run_posted();
    return app->quit_code().has_value();
  }

  test_support::TestTray* tray = nullptr;
};

constexpr const char* kRestoreFailure = "SetParent 失败: Access is denied. (os error 5)";

// An empty code stays distinct from 0, so both kinds of request can be tested.
RunEvent exit_request(std::optional<int> code) {
  RunEvent e;
  e.kind = RunEventKind::ExitRequested;
  e.exit_code = code;
  return e;
}

TEST_F(RunEvents, AStudioCloseRequestOnlyHidesIt) {
  // True means the close was cancelled: the window is hidden but still exists, as the lookup below
  // confirms.
  EXPECT_TRUE(fire(window_event(RunEventKind::CloseRequested, "studio")));
  EXPECT_FALSE(studio_window->visible);
  EXPECT_EQ(app->window("studio"), studio_window);

  // A failed hide is dropped; the close stays cancelled.
  studio_window->visible = true;
  // Fails one call only, so the later close requests hide the studio normally.
  studio_window->fail_next("hide", "hide refused");
  EXPECT_TRUE(fire(window_event(RunEventKind::CloseRequested, "studio")));
  EXPECT_TRUE(studio_window->visible);
  EXPECT_EQ(app->window("studio"), studio_window);

  // Beside the giant tank the tank takes the focus.
  desktop::tank_state_guard(state())->tier = TankTier::wallpaper;
  // Compared as a difference, since opening the windows may have asked for the focus already.
  const int focus = tank_window->focus_requests;
  EXPECT_TRUE(fire(window_event(RunEventKind::CloseRequested, "studio")));
  EXPECT_EQ(tank_window->focus_requests, focus + 1);

  app->close("studio");
  // Cancelled even when there is no studio window left to hide.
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
  // The first three rows show the events that move the studio; each later row changes one
  // condition that must keep it still.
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
      // The guard lives in its own block so that its lock is released before fire(), whose
      // handling looks at the same tank state.
      auto tank = desktop::tank_state_guard(state());
      tank->tier = c.tier;
      tank->attached = c.attached;
    }
    state().busy = c.busy;
    studio_window->rect = {40, 40, 1160, 760};
    EXPECT_FALSE(fire(window_event(c.kind, c.window)));
    // Following puts the studio to the left of the tank with a gap of 12: 1286 - 1160 - 12 = 114.
    // Its top lines up with the tank's at 0 and its size stays the same.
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
  // A studio that is hidden, minimised or maximised is left alone. When the tank is the one out of
  // sight, the studio is hidden and not moved.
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
  // The last row left the tank hidden, so the flags are put back to the state in which a placement
  // is due.
  tank_window->minimized = false;
  studio_window->visible = true;
  studio_window->minimized = false;
  studio_window->maximized = false;
  studio_window->fail_next("set_position", "BadWindow");
  fire(window_event(RunEventKind::WindowMoved, "main"));
  // The planned failure is used up by this first move, so the second one goes through with nothing
  // else changed.
  EXPECT_EQ(studio_window->rect, (Rect{40, 40, 1160, 760}));
  fire(window_event(RunEventKind::WindowMoved, "main"));
  EXPECT_EQ(studio_window->rect, (Rect{114, 0, 1160, 760}));
}

TEST_F(RunEventsAttached, ClosingTheTankQuitsTheTraysWay) {
  ::testing::internal::CaptureStderr();
  // The close itself is cancelled and an exit is requested in its place, which is why quit() below
  // still finds the loop told to end.
  EXPECT_TRUE(fire(window_event(RunEventKind::CloseRequested, "main")));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(session_open());
  EXPECT_FALSE(in_desktop_layer());
  EXPECT_FALSE(tank_window->visible) << "the window stays hidden for the end";
  EXPECT_TRUE(reports().empty());
  EXPECT_TRUE(quit());
}

TEST_F(RunEventsAttached, ClosingTheTankWhileQuittingFailsKeepsBothWindowsAndReports) {
  fail_restores(true);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(fire(window_event(RunEventKind::CloseRequested, "main")));
  // The same text goes to three places: standard error, the page and the tray's tooltip.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string("Marevo: ") + kRestoreFailure + "\n");
  EXPECT_EQ(reports(), std::vector<std::string>{kRestoreFailure});
  EXPECT_EQ(tray->tooltip, kRestoreFailure);
  // A tank that cannot leave also means that no exit is requested, so the program stays usable
  // with both windows open.
  EXPECT_FALSE(quit());
  EXPECT_TRUE(session_open()) << "a window not given back keeps its session";
  EXPECT_EQ(app->window("main"), tank_window);
  EXPECT_EQ(app->window("studio"), studio_window);
  EXPECT_TRUE(in_desktop_layer());
  EXPECT_TRUE(studio_window->visible);
}

TEST_F(RunEventsAttached, AnExitLeavesTheDesktopLayerFirstAndOnlyARestartGoesOnWithoutIt) {
  struct Case {
    const char* what;
    std::optional<int> code;
    bool restore_fails;
    bool cancelled;
  };
  // With a failing restore only the restart code goes through; 0, another code and no code at all
  // are cancelled alike.
  const Case cases[] = {
      {"a plain exit", 0, false, false},
      {"an exit without a code", std::nullopt, false, false},
      {"a restart", shell::kRestartExitCode, false, false},
      {"a plain exit that cannot leave", 0, true, true},
      {"an exit of another code that cannot leave", 1, true, true},
      {"an exit without a code that cannot leave", std::nullopt, true, true},
      {"a restart that cannot leave", shell::kRestartExitCode, true, false},
  };
  std::size_t reported = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fail_restores(c.restore_fails);
    // Each row needs a session to leave: a successful row attaches again at its end, and a failed
    // one has kept its own.
    ASSERT_TRUE(session_open());
    // Reset for each row, so the text of an earlier failure cannot pass for this one's.
    tray->tooltip = "Marevo · Mini tank";

    EXPECT_EQ(fire(exit_request(c.code)), c.cancelled);
    // Cleared before anything else touches the session, because attaching again and the final
    // drop_session need a working desktop.
    fail_restores(false);
    const std::vector<std::string> all = reports();
    // One more report than before if the restore failed, otherwise none; `reported` carries the
    // total over to the next row.
    ASSERT_EQ(all.size(), reported + (c.restore_fails ? 1 : 0));
    if (c.restore_fails) {
      EXPECT_EQ(all.back(), kRestoreFailure);
      EXPECT_EQ(tray->tooltip, kRestoreFailure);
      EXPECT_TRUE(session_open());
      EXPECT_TRUE(in_desktop_layer());
    } else {
      EXPECT_EQ(tray->tooltip, "Marevo · Mini tank");
      EXPECT_FALSE(session_open());
      EXPECT_FALSE(in_desktop_layer());
      EXPECT_FALSE(tank_window->visible) << "the window stays hidden for the end";
      attach();  // for the next case
    }
    reported = all.size();
  }

  // With no session there is nothing to leave.
  test_support::drop_session(*this);
  // Dropping the session makes calls of its own, so the log is emptied to leave only what the exit
  // does.
  sim_desktop().clear_log();
  EXPECT_FALSE(fire(exit_request(0)));
  EXPECT_TRUE(sim_desktop().call_log().empty());
  EXPECT_EQ(reports().size(), reported);
}

TEST_F(RunEventsAttached, TheExitOfAnInstalledUpdateGoesOnWhenTheTankCannotLeave) {
  // The new program already runs: cancelling would leave two of them.
  app->state<updater::UpdaterState>().exiting_for_update = true;
  fail_restores(true);
  // The same code 0 is cancelled in the test above when the restore fails; here the update flag
  // alone lets it through.
  EXPECT_FALSE(fire(exit_request(0)));
  fail_restores(false);
  // Going on does not silence the failure: the page is still told.
  EXPECT_EQ(reports(), std::vector<std::string>{kRestoreFailure});
}

TEST_F(RunEvents, TheExitStopsAndJoinsTheReattachThread) {
  wallpaper::save_wallpaper_pref(*app, desktop::wallpaper_pref_format(), true);
  desktop::start_wallpaper_reattach(*app);
  // Without this check a thread that never started would pass the later one too.
  ASSERT_TRUE(state().wallpaper_reattach.lock()->running());
  RunEvent exit;
  exit.kind = RunEventKind::Exit;
  EXPECT_FALSE(fire(exit));
  // The thread object stays in its slot after the join, so it can still be asked how its wait
  // ended.
  EXPECT_FALSE(state().wallpaper_reattach.lock()->running());
  EXPECT_EQ(state().wallpaper_reattach.lock()->waits_cut_short(), 1) << "its sleep was cut short";
}

TEST_F(RunEvents, TheExitStopsAndJoinsTheRenderBudgetThread) {
  ASSERT_TRUE(render_budget::start_render_budget(*app, tank_window->native_handle().value()).ok());
  ASSERT_TRUE(state().render_budget_thread.lock()->running());
  RunEvent exit;
  exit.kind = RunEventKind::Exit;
  EXPECT_FALSE(fire(exit));
  EXPECT_FALSE(state().render_budget_thread.lock()->running());
  // One wait cut short shows that the thread was woken by the stop and that the exit did not sit
  // out its sleep.
  EXPECT_EQ(state().render_budget_thread.lock()->waits_cut_short(), 1) << "its sleep was cut short";
}

TEST_F(RunEvents, TheExitWithNoKeyCounterWritesNothing) {
  RunEvent exit;
  exit.kind = RunEventKind::Exit;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(fire(exit));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // The slot was empty before the exit and stays so; stopping key counting copes with there being
  // nothing to stop.
  EXPECT_FALSE(key_counter->lock()->has_value());
}

}  // namespace
