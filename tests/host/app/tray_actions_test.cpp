/*
 * Drives the tray's menu items and clicks, and the page commands that quit or leave the desktop,
 * then checks the tank state, events, tooltip and windows that result. An item runs either
 * straight through run_tray_action, which hands its Status back to the test, or through
 * choose_tray_item, where a failure goes on to the error reporter. Studio and update work finishes
 * later, so those tests pump the UI queue until a condition holds. The state's revision counts
 * real changes and so exposes actions that did nothing. The last fixture covers creating the tray
 * itself.
 */
#include "app/tray_actions.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/error_reporter.hpp"
#include "app/tray_setup.hpp"
#include "desktop/autostart.hpp"
#include "desktop/tank_commands.hpp"
#include "platform/known_folders.hpp"
#include "platform/sim/scripted_message_boxes.hpp"
#include "studio/studio_commands.hpp"
#include "support/files.hpp"
#include "support/pressed_tank.hpp"
#include "support/tray_fixture.hpp"
#include "updater/program_updater.hpp"
#include "updater/update_log.hpp"
#include "updater/updater_state.hpp"

namespace {

using base::Json;
using desktop::TankTier;

class TrayActions : public test_support::TrayFixture {
 protected:
  TrayActions() {
    studio::register_studio_window_commands(registry);
    tank_window->rect = {1286, 0, 634, 1036};
    tank_window->visible = true;
  }
  ~TrayActions() override { test_support::drop_session(*this); }
  // Runs the UI thread's closures until `done` or a generous limit.
  template <class Done>
  void pump_until(Done&& done) {
    // The test's own thread plays the UI thread. It sleeps 1 ms only when no closure was waiting,
    // and after 30 seconds it gives up without failing, so callers have to assert the condition
    // themselves.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < give_up)
      if (app->run_posted() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Picks up closures posted while the last check of done() turned true.
    app->run_posted();
  }
  // Can be polled before the studio exists: a missing window counts as not shown.
  bool studio_shown() {
    shell::Window* w = app->window("studio");
    return w && static_cast<test_support::TestWindow*>(w)->visible;
  }
};

TEST_F(TrayActions, EachIdRunsItsOperation) {
  // The rows are one continuous session, not separate cases: each starts from the state the row
  // before left, so their order matters and revision is a running total. The second "off" changes
  // nothing and stays at 4, while "workerw" presses the tank in (5) and takes it out again (6).
  struct Case {
    const char* id;
    const char* error;  // nullptr: success
    TankTier tier;
    bool click_through;
    const char* light;
    std::uint64_t revision;
  };
  const Case cases[] = {
      {"click", nullptr, TankTier::mini, true, "day", 1},
      {"click", nullptr, TankTier::mini, false, "day", 2},
      {"sunset", nullptr, TankTier::mini, false, "sunset", 3},
      {"off", nullptr, TankTier::mini, false, "off", 4},
      {"off", nullptr, TankTier::mini, false, "off", 4},
      {"exit-wallpaper", nullptr, TankTier::mini, false, "off", 4},
      // Pressed into the desktop, then taken out again.
      {"workerw", nullptr, TankTier::mini, true, "off", 5},
      {"workerw", nullptr, TankTier::mini, false, "off", 6},
      {"large", nullptr, TankTier::large, false, "off", 7},
      {"workerw", "2 阶大缸不可压入桌面壁纸。", TankTier::large, false, "off", 7},
      {"giant-coverage", nullptr, TankTier::large, false, "off", 7},
      {"wallpaper", nullptr, TankTier::wallpaper, false, "off", 8},
      {"click", "全屏赏鱼保留交互；可主动压入壁纸", TankTier::wallpaper, false, "off", 8},
      {"giant-coverage", nullptr, TankTier::wallpaper, false, "off", 9},
      {"exit-wallpaper", nullptr, TankTier::wallpaper, false, "off", 10},
      {"mini", nullptr, TankTier::mini, false, "off", 11},
      {"no-such-item", nullptr, TankTier::mini, false, "off", 11},
      {"", nullptr, TankTier::mini, false, "off", 11},
      {"Quit", nullptr, TankTier::mini, false, "off", 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Ids match by exact spelling. An unknown id, the empty one and "Quit" with a capital all
    // succeed without touching the state, which is why the revision rests at 11.
    base::Status s = app::run_tray_action(*app, c.id);
    if (c.error) {
      EXPECT_EQ(s.error(), c.error);
    } else {
      EXPECT_TRUE(s.ok()) << s.error();
    }
    const desktop::TankState t = tank();
    EXPECT_EQ(t.tier, c.tier);
    EXPECT_EQ(t.click_through, c.click_through);
    EXPECT_EQ(t.light_mode, c.light);
    EXPECT_EQ(t.revision, c.revision);
  }
  // The capitalised "Quit" must not have ended the program.
  EXPECT_FALSE(app->quit_code().has_value());
  // Two rows failed, yet nothing was shown: run_tray_action returns its error and leaves the
  // reporting to the caller.
  EXPECT_TRUE(errors_shown().empty());
}

TEST_F(TrayActions, AFailedMenuActionRefreshesFirstThenReports) {
  (void)desktop::refresh_tray_and_emit(*app);
  // Empties the event list, so the names read below come from the menu action alone.
  take_events();
  const std::string refused = "SetParent 失败: Access is denied. (os error 5)";
  sim_desktop().fail("SetParent", 5);
  app->choose_tray_item("marevo", "workerw");
  const std::vector<std::string> names = event_names();
  // Stops here on a short list, since size() - 2 is unsigned and would wrap around.
  ASSERT_GE(names.size(), 2u);
  // The order matters for the tooltip: a refresh writes the normal text, so a report that came
  // first would have its message overwritten.
  EXPECT_EQ(names[names.size() - 2], "tank-state-changed");
  EXPECT_EQ(names.back(), "wallpaper-error");
  EXPECT_EQ(errors_shown(), std::vector<Json>{Json(refused)});
  EXPECT_EQ(tray().tooltip, refused);
  // The refused attach is not a change, so the revision stays at its start.
  EXPECT_EQ(tank().revision, 0u);

  // A successful action reports nothing.
  app->choose_tray_item("marevo", "sunset");
  EXPECT_EQ(errors_shown().size(), 1u);
  // The refresh after a success replaces the old error text.
  EXPECT_EQ(tray().tooltip, "Marevo · Mini tank");
}

// A build without an update service has nothing to check: the item says
// so through the error reporter, the automatic check is silent.
TEST_F(TrayActions, WithoutAnUpdateServiceTheItemSaysSoAndNothingIsChecked) {
  // The state is registered under the interface type; the cast reaches the scripted object behind
  // it to read which boxes were shown.
  auto& boxes = static_cast<platform::sim::ScriptedMessageBoxes&>(app->state<platform::MessageBoxes>());
  updater::UpdaterState& updater = app->state<updater::UpdaterState>();
  // Routes the updater's reports into the wallpaper-error channel that errors_shown() reads.
  updater.report = app::emit_wallpaper_error;
  const std::filesystem::path log = *updater::update_log_path(platform::roaming_env_root(), "test.marevo");

  testing::internal::CaptureStderr();
  // The false marks an automatic check, the kind that must stay silent; the menu item further down
  // makes the manual one.
  updater::start_update_check(*app, false);
  pump_until([&] { return !updater.in_progress.load(); });
  // Having nothing to schedule is a success, but no schedule may be left running.
  EXPECT_TRUE(updater::start_update_schedule(*app).ok());
  EXPECT_FALSE(updater.schedule.lock()->running());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(std::filesystem::exists(log));
  EXPECT_TRUE(errors_shown().empty());

  EXPECT_TRUE(app::run_tray_action(*app, "check-update").ok());
  pump_until([&] { return !updater.in_progress.load(); });
  // The item reports before it asks, so not even the question appears.
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(errors_shown(), std::vector<Json>{Json("This build has no update service.")});
  EXPECT_EQ(tray().tooltip, "This build has no update service.");
  EXPECT_FALSE(std::filesystem::exists(log));
}

TEST_F(TrayActions, TheUpdateItemAsksFirstAndChecksOnlyOnceAtATime) {
  auto& boxes = static_cast<platform::sim::ScriptedMessageBoxes&>(app->state<platform::MessageBoxes>());
  std::atomic<bool>& in_progress = app->state<updater::UpdaterState>().in_progress;
  const std::filesystem::path log = *updater::update_log_path(platform::roaming_env_root(), "test.marevo");
  // Replaces the feed with one that fails at once, so the outcome does not depend on a network.
  app->state<updater::UpdaterState>().check_feed = [](const std::shared_ptr<platform::StopFlag>&,
                                                      const updater::StagingPlace&) {
    return updater::FeedOutcome(updater::FeedError{"update feed unreachable"});
  };

  // No to the question: nothing else happens, nothing is logged. A second
  // choice of the item while the first check waits shows nothing.
  EXPECT_TRUE(app::run_tray_action(*app, "check-update").ok());
  // Nothing has been pumped since the first choice, so in_progress is still set and this one is
  // dropped, though it also returns success.
  EXPECT_TRUE(app::run_tray_action(*app, "check-update").ok());
  pump_until([&] { return !in_progress.load(); });
  // One box for two choices. The assertion also guards the index into shown() below.
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].title, "Marevo");
  EXPECT_EQ(boxes.shown()[0].text, "Check for updates?");
  EXPECT_TRUE(boxes.shown()[0].question);
  EXPECT_FALSE(std::filesystem::exists(log));

  // Yes: the check fails, which the log and a box say;
  // the error reporter is not used.
  boxes.answer_next(true);
  EXPECT_TRUE(app::run_tray_action(*app, "check-update").ok());
  pump_until([&] { return !in_progress.load(); });
  // The list keeps growing: the declined question, the accepted question, then the failure notice
  // at index 2.
  ASSERT_EQ(boxes.shown().size(), 3u);
  EXPECT_EQ(boxes.shown()[2].text, "The update could not be completed.");
  EXPECT_FALSE(boxes.shown()[2].question);
  const std::string lines = test_support::read_bytes(log);
  // The match begins at the space before the version, so whatever the log writes ahead of it on
  // the line is not compared.
  EXPECT_NE(lines.find(" v0.0.0-test check (manual)\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find(" v0.0.0-test failed: update feed unreachable\n"), std::string::npos) << lines;
  EXPECT_TRUE(errors_shown().empty());
}

TEST_F(TrayActions, QuitLeavesTheDesktopLayerThenExitsAfterTheReply) {
  // An empty session is enough here, as the test only looks at whether quitting clears it.
  state().wallpaper_session.lock()->emplace();
  auto reply = call("quit_app", Json::object(), "studio");
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(reply.value(), Json(nullptr));
  EXPECT_FALSE(state().wallpaper_session.lock()->has_value());
  // The session is gone by the time the command replies, but the exit itself is still posted. That
  // lets the page receive its answer before the program ends on the next pump.
  EXPECT_FALSE(app->quit_code().has_value());
  app->run_posted();
  EXPECT_EQ(app->quit_code(), 0);
}

TEST_F(TrayActions, ExitWallpaperModeAnswersTheActionsResult) {
  // With a detached tank there is nothing to leave, which still counts as success.
  auto detached = call("exit_wallpaper_mode", Json::object(), "main");
  ASSERT_TRUE(detached.ok()) << detached.error();
  EXPECT_EQ(detached.value(), Json(nullptr));
  (void)test_support::press_tank_in(*this, true);
  // Armed after the tank is pressed in, so it hits the SetParent call of the leave.
  sim_desktop().fail("SetParent", 5);
  EXPECT_EQ(call("exit_wallpaper_mode", Json::object(), "studio").error(),
            "SetParent 失败: Access is denied. (os error 5)");
  // The page gets the error; nothing is reported elsewhere.
  EXPECT_TRUE(errors_shown().empty());
  // A failed leave keeps the tank attached, so the command can be tried again.
  EXPECT_TRUE(tank().attached);

  // The injected failure was used up by the call before, so this one goes through.
  auto left = call("exit_wallpaper_mode", Json::object(), "studio");
  ASSERT_TRUE(left.ok()) << left.error();
  EXPECT_FALSE(tank().attached);
  EXPECT_FALSE(state().wallpaper_session.lock()->has_value());
}

TEST_F(TrayActions, ALeftClickOpensTheStudioOtherClicksDoNothing) {
  app->click_tray("marevo", shell::TrayClick::Other);
  // A studio task would be waiting on the UI thread by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Nothing is pumped after the click, so a posted studio task would still be counted.
  EXPECT_EQ(app->posted_count(), 0u);
  EXPECT_EQ(app->window("studio"), nullptr);

  for (shell::TrayClick click : {shell::TrayClick::LeftRelease, shell::TrayClick::LeftDouble}) {
    // On the second round the studio already exists. Hiding it makes studio_shown() false again,
    // so the double click has to bring it back.
    if (shell::Window* w = app->window("studio")) static_cast<test_support::TestWindow*>(w)->visible = false;
    app->click_tray("marevo", click);
    pump_until([&] { return studio_shown(); });
    EXPECT_TRUE(studio_shown());
    // Still a single "studio" after the second click: the window is reused, not created twice.
    EXPECT_EQ(app->window_labels(), (std::vector<std::string>{"main", "studio"}));
  }
  EXPECT_TRUE(errors_shown().empty());
}

TEST_F(TrayActions, AStudioThatCannotOpenIsReported) {
  app->click_tray("marevo", shell::TrayClick::LeftRelease);
  pump_until([&] { return studio_shown(); });
  // Guards the next line, which uses the studio window without a null check.
  ASSERT_TRUE(studio_shown());
  static_cast<test_support::TestWindow*>(app->window("studio"))->fail_with = "the studio is gone";
  app->listen("studio", "onboarding-replay");
  app->choose_tray_item("marevo", "onboarding");
  // The failure arrives through the UI queue some time after the menu choice returns.
  pump_until([&] { return !errors_shown().empty(); });
  EXPECT_EQ(errors_shown(), std::vector<Json>{Json("the studio is gone")});
  EXPECT_EQ(tray().tooltip, "the studio is gone");
}

TEST_F(TrayActions, TheAutostartToggleRefreshesWithoutAChange) {
  (void)desktop::refresh_tray_and_emit(*app);
  take_events();
  app->choose_tray_item("marevo", "autostart");
  const auto events = take_events();
  // The one event carries revision 0: the toggle refreshes the tray without counting as a change
  // of the tank.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["revision"], 0);
  // Compared with the actual registration, so the check mark has to follow what is really there.
  EXPECT_EQ(item("autostart").checked, desktop::autostart_registered());
  EXPECT_TRUE(errors_shown().empty());
}

// An entry of our name that is a link to one that starts the program is
// what starts it at login: the tray shows it checked, and switching off
// takes the link away and leaves what it led to.
TEST_F(TrayActions, SwitchingOffThroughTheTrayRemovesALinkedEntry) {
  const std::filesystem::path entry = desktop::autostart_entry_path().value();
  // One level above the autostart directory, so the target is not an entry itself.
  const std::filesystem::path kept = entry.parent_path().parent_path() / "kept.desktop";
  const std::string text = "[Desktop Entry]\nType=Application\nName=Marevo\nExec=\"/opt/marevo\"\n";
  std::filesystem::create_directories(entry.parent_path());
  test_support::write_bytes(kept, text);
  std::filesystem::create_symlink(kept, entry);
  (void)desktop::refresh_tray_and_emit(*app);
  EXPECT_TRUE(item("autostart").checked);

  app->choose_tray_item("marevo", "autostart");
  // symlink_status looks at the link and does not follow it, so a link left dangling would still
  // be found.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(entry)));
  EXPECT_FALSE(item("autostart").checked);
  EXPECT_EQ(test_support::read_bytes(kept), text);
  // Switching off is also stored as a preference, besides removing the entry.
  EXPECT_EQ(desktop::load_autostart_pref(*app), desktop::kAutostartOff);
}

// Uses the plain tank fixture because the tests create the tray themselves and need to start
// without one.
class TraySetup : public test_support::TankFixture {};

TEST_F(TraySetup, AnImageThatDoesNotDecodeOrAnIconThatCannotBeMadeFails) {
  *state().language.lock() = 0;
  EXPECT_FALSE(app::create_tray(*app, "not a picture").ok());
  EXPECT_EQ(app->tray_icon("marevo"), nullptr);
  // A failed creation must leave no snapshot behind, or the state would describe a tray that does
  // not exist.
  EXPECT_FALSE(state().tray.snapshot().has_value());

  auto png = app::tray_image_png();
  ASSERT_TRUE(png.ok()) << png.error();
  // Refuses one creation only: the call after it succeeds without a reset, which also shows that a
  // failed try does not block a later one.
  app->fail_tray_creation = "no notification area";
  EXPECT_EQ(app::create_tray(*app, png.value()).error(), "no notification area");
  EXPECT_FALSE(state().tray.snapshot().has_value());

  ASSERT_TRUE(app::create_tray(*app, png.value()).ok());
  const test_support::TestTray& tray = *app->test_tray("marevo");
  EXPECT_EQ(tray.record.png, png.value());
  EXPECT_EQ(tray.record.tooltip, "Marevo · 0 fish");
  EXPECT_FALSE(tray.record.menu_on_left_click);
  EXPECT_TRUE(state().tray.snapshot().has_value());
}

}  // namespace
