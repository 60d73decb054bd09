/*
 * Checks how the studio window is sized, placed beside the tank, shown, hidden and given its
 * owner. The first tests call the size and placement functions directly with made-up monitors; the
 * rest send commands through the registry to a fixture with an open tank window. Such a command
 * queues its work for the UI thread, whose part the test thread plays by running the posted tasks
 * until the reply arrives. Test windows record their state and can be told to refuse an operation,
 * which shows how far a sequence got before it stopped.
 */
#include "studio/studio_window.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "studio/studio_commands.hpp"
#include "studio/studio_placement.hpp"
#include "studio/studio_tray_tasks.hpp"
#include "support/tank_fixture.hpp"

namespace {

using base::Json;
using desktop::TankTier;
using shell::MonitorInfo;
using shell::Rect;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Sizes are in logical pixels, the monitor's pixels divided by its scale. The expected values
// agree with 84 percent of the monitor, held between 860 x 620 and 1160 x 760. At scale 1.5 a 1920
// x 1080 monitor is 1280 x 720: the width is 1075.2, and the height of 604.8 is raised to 620.
TEST(StudioSize, FromThePrimaryMonitor) {
  struct Case {
    const char* what;
    std::optional<MonitorInfo> monitor;
    double w, h, min_w, min_h;
  };
  const Rect full_hd{0, 0, 1920, 1080};
  // On 800 x 600 the lower limit would be larger than the screen, so the size and the minimum are
  // both cut back to it. The fallback of 974.4 x 638.4 is 84 percent of 1160 x 760. It also
  // replaces scales that are zero, negative or not finite, which would give no usable quotient.
  const Case cases[] = {
      {"1920 x 1080 at 1", MonitorInfo{full_hd, 1.0}, 1160, 760, 860, 620},
      {"1920 x 1080 at 1.5", MonitorInfo{full_hd, 1.5}, 1075.2, 620, 860, 620},
      {"800 x 600: cut back to the monitor", MonitorInfo{{0, 0, 800, 600}, 1.0}, 800, 600, 800, 600},
      {"a monitor away from the origin", MonitorInfo{{-1920, 300, 1920, 1080}, 1.0}, 1160, 760, 860, 620},
      {"no monitor", std::nullopt, 974.4, 638.4, 860, 620},
      // A monitor without a usable logical size counts as none.
      {"a NaN scale", MonitorInfo{full_hd, kNaN}, 974.4, 638.4, 860, 620},
      {"an infinite scale", MonitorInfo{full_hd, kInf}, 974.4, 638.4, 860, 620},
      {"a zero scale", MonitorInfo{full_hd, 0.0}, 974.4, 638.4, 860, 620},
      {"a negative scale", MonitorInfo{full_hd, -1.0}, 974.4, 638.4, 860, 620},
      {"a zero-wide monitor", MonitorInfo{{0, 0, 0, 1080}, 1.0}, 974.4, 638.4, 860, 620},
      {"a negative height", MonitorInfo{{0, 0, 1920, -5}, 1.0}, 974.4, 638.4, 860, 620},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const studio::StudioSize s = studio::studio_size(c.monitor);
    EXPECT_NEAR(s.width, c.w, 1e-9);
    EXPECT_NEAR(s.height, c.h, 1e-9);
    EXPECT_NEAR(s.min_width, c.min_w, 1e-9);
    EXPECT_NEAR(s.min_height, c.min_h, 1e-9);
  }
}

// The size keeps its fraction until the record is made, where 1075.2 becomes 1075. The second
// argument selects the language of the title.
TEST(StudioSize, TheWindowRecordRoundsAtTheShell) {
  const shell::WindowRecord r =
      studio::studio_window_record(studio::studio_size(MonitorInfo{{0, 0, 1920, 1080}, 1.5}), 1);
  EXPECT_EQ(r.label, "studio");
  EXPECT_EQ(r.page, "panel.html");
  EXPECT_EQ(r.title, "Marevo · 水族工作台");
  EXPECT_EQ(studio::studio_window_record(studio::studio_size(MonitorInfo{{0, 0, 1920, 1080}, 1.5}), 5).title,
            "Marevo · Estudio del acuario");
  EXPECT_EQ(r.width, 1075);
  EXPECT_EQ(r.height, 620);
  EXPECT_EQ(r.min_width, 860);
  EXPECT_EQ(r.min_height, 620);
  // The window starts hidden and without a position; the toggle places it before showing it.
  EXPECT_FALSE(r.visible);
  EXPECT_FALSE(r.decorations);
  EXPECT_TRUE(r.resizable);
  EXPECT_TRUE(r.file_drop);
  EXPECT_FALSE(r.always_on_top);
  EXPECT_FALSE(r.skip_taskbar);
  EXPECT_FALSE(r.x.has_value());
}

std::unique_ptr<test_support::TestWindow> record_window(const char* label, Rect rect,
                                                        std::vector<MonitorInfo> monitors) {
  shell::WindowRecord r;
  r.label = label;
  auto w = std::make_unique<test_support::TestWindow>(r, 1);
  w->rect = rect;
  w->monitors = std::move(monitors);
  return w;
}

// The studio normally goes to the left of the tank with a gap of 12 pixels times the scale, level
// with the tank's top, and is then held inside the tank's monitor. For the docked tank x is 1286 -
// 1160 - 12 = 114; at scale 1.5 the gap is 18 and x is 108.
TEST(StudioPlacement, BesideTheTankOnItsMonitor) {
  struct Case {
    const char* what;
    Rect tank;
    std::vector<MonitorInfo> monitors;
    Rect studio;
    // With the wallpaper tier the tank fills the monitor, so there is no room beside it. The
    // studio then starts one gap in from the monitor's left edge: 12 at scale 1, 18 at 1.5.
    TankTier tier;
    Rect placed;
  };
  const MonitorInfo primary{{0, 0, 1920, 1080}, 1.0};
  const MonitorInfo primary_15{{0, 0, 1920, 1080}, 1.5};
  const Rect studio{0, 0, 1160, 760};
  // Limits apply on all sides. A tank top of 900 is pulled up to 1080 - 760 = 320, and a negative
  // x becomes the monitor's left edge. If the studio is larger than the monitor, the left and top
  // edges win, so the title bar end stays reachable. A tank at x 5000 is on no monitor; the
  // primary is used and x is capped at 1920 - 1160 = 760.
  const Case cases[] = {
      {"the mini tank docked right", {1286, 0, 634, 1036}, {primary}, studio, TankTier::mini, {114, 0, 1160, 760}},
      {"no room on the left: the left edge",
       {100, 0, 634, 1036},
       {primary},
       studio,
       TankTier::large,
       {0, 0, 1160, 760}},
      {"a low tank: the studio stays on screen",
       {1286, 900, 634, 100},
       {primary},
       studio,
       TankTier::mini,
       {114, 320, 1160, 760}},
      {"above the monitor: its top edge",
       {1286, -300, 634, 900},
       {primary},
       studio,
       TankTier::mini,
       {114, 0, 1160, 760}},
      {"the gap follows the scale", {1286, 0, 634, 1036}, {primary_15}, studio, TankTier::mini, {108, 0, 1160, 760}},
      {"giant tank: the left edge plus the gap",
       {0, 0, 1920, 1080},
       {primary},
       studio,
       TankTier::wallpaper,
       {12, 0, 1160, 760}},
      {"giant tank at 1.5", {0, 0, 1920, 1080}, {primary_15}, studio, TankTier::wallpaper, {18, 0, 1160, 760}},
      {"a studio wider than the monitor",
       {1286, 0, 634, 1036},
       {primary},
       {0, 0, 2000, 760},
       TankTier::mini,
       {0, 0, 2000, 760}},
      {"a studio taller than the monitor",
       {1286, 500, 634, 500},
       {primary},
       {0, 0, 1160, 1200},
       TankTier::mini,
       {114, 0, 1160, 1200}},
      {"the tank on a second monitor",
       {2500, 0, 634, 1036},
       {primary, {{1920, 0, 1920, 1080}, 1.0}},
       studio,
       TankTier::mini,
       {1920, 0, 1160, 760}},
      {"a second monitor left of the primary",
       {-700, 100, 634, 900},
       {primary, {{-1920, 0, 1920, 1080}, 1.0}},
       studio,
       TankTier::mini,
       {-1872, 100, 1160, 760}},
      {"a tank off every monitor: the primary",
       {5000, 0, 634, 1036},
       {primary},
       studio,
       TankTier::mini,
       {760, 0, 1160, 760}},
      {"a NaN scale: no gap",
       {1286, 0, 634, 1036},
       {{{0, 0, 1920, 1080}, kNaN}},
       studio,
       TankTier::mini,
       {126, 0, 1160, 760}},
      // 64-bit arithmetic and saturation at the far edges.
      {"a huge scale saturates the gap",
       {0, 0, 10, 10},
       {{{0, 0, 1920, 1080}, 1e300}},
       studio,
       TankTier::wallpaper,
       {760, 0, 1160, 760}},
      {"a monitor at the far left of the range",
       {INT32_MIN, 0, 634, 1036},
       {{{INT32_MIN, 0, 1920, 1080}, 1.0}},
       studio,
       TankTier::mini,
       {INT32_MIN, 0, 1160, 760}},
      {"a monitor at the far right of the range",
       {INT32_MAX - 634, INT32_MAX - 1036, 634, 1036},
       {{{INT32_MAX - 1920, INT32_MAX - 1080, 1920, 1080}, 1.0}},
       studio,
       TankTier::mini,
       {INT32_MAX - 1806, INT32_MAX - 1036, 1160, 760}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto tank = record_window("main", c.tank, c.monitors);
    // The studio gets an empty monitor list, so the placement has to take the monitor from the
    // tank's window.
    auto studio_window = record_window("studio", c.studio, {});
    ASSERT_TRUE(studio::place_studio_beside_tank(*tank, *studio_window, c.tier).ok());
    EXPECT_EQ(studio_window->rect, c.placed);
  }
}

TEST(StudioPlacement, MaximisedMissingMonitorAndFailures) {
  const MonitorInfo primary{{0, 0, 1920, 1080}, 1.0};
  auto tank_owned = record_window("main", {1286, 0, 634, 1036}, {primary});
  auto studio_owned = record_window("studio", {40, 40, 1160, 760}, {});
  test_support::TestWindow& tank = *tank_owned;
  test_support::TestWindow& studio_window = *studio_owned;

  // A maximised studio is left where it is, and that counts as success. The empty call list proves
  // that no move was even attempted.
  studio_window.maximized = true;
  EXPECT_TRUE(studio::place_studio_beside_tank(tank, studio_window, TankTier::mini).ok());
  EXPECT_EQ(studio_window.rect, (Rect{40, 40, 1160, 760}));
  EXPECT_TRUE(studio_window.calls.empty());
  studio_window.maximized = false;

  // Without a monitor there is nothing to measure against, so the call ends before the studio is
  // moved.
  tank.monitors.clear();
  auto s = studio::place_studio_beside_tank(tank, studio_window, TankTier::mini);
  EXPECT_EQ(s.error(), "找不到显示器");
  EXPECT_TRUE(studio_window.calls.empty());
  tank.monitors = {primary};

  // The error text of the window is passed on unchanged, and the studio keeps its old position.
  studio_window.fail_next("set_position", "BadMatch (invalid parameter attributes)");
  s = studio::place_studio_beside_tank(tank, studio_window, TankTier::mini);
  EXPECT_EQ(s.error(), "BadMatch (invalid parameter attributes)");
  EXPECT_EQ(studio_window.rect, (Rect{40, 40, 1160, 760}));

  // Comes last because this failure stays set on the tank, while fail_next applies to a single
  // operation.
  tank.fail_with = "the tank is gone";
  s = studio::place_studio_beside_tank(tank, studio_window, TankTier::mini);
  EXPECT_EQ(s.error(), "the tank is gone");
}

// The tank window docked right on one 1920 x 1080 monitor, the studio's
// commands registered beside the tank's.
class StudioWindow : public test_support::TankFixture {
 protected:
  StudioWindow() {
    studio::register_studio_window_commands(registry);
    tank_window = &open_tank();
    // 1920 - 634 = 1286 puts the tank against the right edge of its monitor. The expected studio
    // position of 114 in the tests below follows from this number.
    tank_window->rect = {1286, 0, 634, 1036};
    tank_window->visible = true;
  }

  // Runs a command as the dispatcher would and plays the UI thread until
  // its task has answered.
  test_support::ReplyCapture run(const std::string& command, Json args = Json::object(),
                                 const std::string& window = "main") {
    // The reply cannot arrive while the test thread merely waits, since that thread also has to
    // run the posted tasks. Hence the pump between the dispatch and the return.
    test_support::ReplyCapture reply;
    shell::Invoke invoke = test_support::make_invoke(command, std::move(args), window, reply.reply());
    EXPECT_TRUE(commands::dispatch_command(registry, *app, invoke)) << command;
    pump_until([&] { return reply.answered(); });
    return reply;
  }

  template <class Done>
  void pump_until(Done&& done) {
    // The deadline keeps a reply that never comes from hanging the run. Nothing is reported here
    // when it passes; the caller's own checks on the reply or the state have to show it.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < give_up) {
      // Sleeps just when the queue was empty, to let a worker thread post its next task.
      if (app->run_posted() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One more pass picks up tasks that were posted around the moment the condition became true.
    app->run_posted();
  }

  test_support::TestWindow& studio_window() {
    test_support::TestWindow* w = app->test_window("studio");
    if (!w) ADD_FAILURE() << "no studio";
    return *w;
  }

  // The list covers everything delivered so far, not just what is new since the last call.
  std::vector<test_support::TestApp::Delivered> delivered_to_studio() {
    app->run_posted();
    std::vector<test_support::TestApp::Delivered> found;
    for (const auto& d : app->delivered())
      if (d.window == "studio") found.push_back(d);
    return found;
  }

  test_support::TestWindow* tank_window = nullptr;
};

TEST_F(StudioWindow, TheFirstToggleBuildsTheStudioBesideTheTank) {
  EXPECT_TRUE(run("toggle_studio").ok());
  auto& s = studio_window();
  EXPECT_EQ(s.record.page, "panel.html");
  EXPECT_EQ(s.rect, (Rect{114, 0, 1160, 760}));
  EXPECT_EQ(s.min_width, 860);
  EXPECT_EQ(s.min_height, 620);
  EXPECT_TRUE(s.visible);
  // Building and showing the studio asks for the focus once, not once for each of the two.
  EXPECT_EQ(s.focus_requests, 1);
  EXPECT_EQ(app->window_labels(), (std::vector<std::string>{"main", "studio"}));
}

TEST_F(StudioWindow, TheBuildUsesThePrimaryMonitorsLogicalSize) {
  // 1920 / 1.5 gives 1280 logical pixels, and 84 percent of that is 1075.2, stored as 1075. The
  // 620 is the minimum height.
  tank_window->monitors = {MonitorInfo{{0, 0, 1920, 1080}, 1.5}};
  tank_window->scale = 1.5;
  EXPECT_TRUE(run("toggle_studio").ok());
  EXPECT_EQ(studio_window().record.width, 1075);
  EXPECT_EQ(studio_window().record.height, 620);

  // The build is the first time only: the same studio comes back.
  shell::Window* first = app->window("studio");
  // A studio built anew for this smaller monitor would be 800 wide. The first toggle below hides
  // the visible studio and the second shows it again, with the same window object and the old
  // width of 1075.
  tank_window->monitors = {MonitorInfo{{0, 0, 800, 600}, 1.0}};
  EXPECT_TRUE(run("toggle_studio", {{"force", false}}).ok());
  EXPECT_TRUE(run("toggle_studio").ok());
  EXPECT_EQ(app->window("studio"), first);
  EXPECT_EQ(studio_window().record.width, 1075);
}

// Hiding needs four things at once: the studio is visible, it is not minimised, no selection is
// given, and force is explicitly false. In every other case in the table the studio is restored,
// placed, shown and focused. A missing or null force therefore acts like true, and a null
// selection like none.
TEST_F(StudioWindow, ToggleByStateSelectionAndForce) {
  struct Case {
    const char* what;
    bool visible;
    bool minimized;
    Json args;
    bool hidden_after;  // else shown, restored and beside the tank
  };
  const Json none = Json::object();
  const Case cases[] = {
      {"shown, no force", true, false, {{"force", false}}, true},
      {"shown, force", true, false, {{"force", true}}, false},
      {"shown, force absent", true, false, none, false},
      {"shown, force null", true, false, {{"force", nullptr}}, false},
      {"shown, selection null, no force", true, false, {{"selected", nullptr}, {"force", false}}, true},
      {"shown, a selection, no force", true, false, {{"selected", "12"}, {"force", false}}, false},
      {"hidden, no force", false, false, {{"force", false}}, false},
      {"hidden, a selection", false, false, {{"selected", "__draw__"}}, false},
      {"minimised, no force", true, true, {{"force", false}}, false},
      {"minimised and hidden, no force", false, true, {{"force", false}}, false},
      {"minimised, a selection", true, true, {{"selected", "12"}, {"force", false}}, false},
  };
  ASSERT_TRUE(run("toggle_studio").ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& s = studio_window();
    s.visible = c.visible;
    s.minimized = c.minimized;
    // Moved away from its place on purpose: a show must bring it back to 114, while a hide must
    // leave it here.
    s.rect = {500, 300, 1160, 760};
    // The window lives through all the cases, so its focus count is compared with the value before
    // each call.
    const int focus_before = s.focus_requests;
    auto reply = run("toggle_studio", c.args);
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(reply.value(), Json(nullptr));
    if (c.hidden_after) {
      EXPECT_FALSE(s.visible);
      EXPECT_EQ(s.rect, (Rect{500, 300, 1160, 760}));
      EXPECT_EQ(s.focus_requests, focus_before);
    } else {
      EXPECT_TRUE(s.visible);
      EXPECT_FALSE(s.minimized);
      EXPECT_EQ(s.rect, (Rect{114, 0, 1160, 760}));
      EXPECT_EQ(s.focus_requests, focus_before + 1);
    }
  }
}

TEST_F(StudioWindow, TwiceWithoutForceShowsThenHides) {
  EXPECT_TRUE(run("toggle_studio", {{"force", false}}).ok());
  EXPECT_TRUE(studio_window().visible);
  EXPECT_TRUE(run("toggle_studio", {{"force", false}}).ok());
  EXPECT_FALSE(studio_window().visible);
  // The third call shows the studio again. The fourth, with force set, then has to leave a visible
  // studio visible.
  EXPECT_TRUE(run("toggle_studio", {{"force", false}}).ok());
  EXPECT_TRUE(run("toggle_studio", {{"force", true}}).ok());
  EXPECT_TRUE(studio_window().visible);
}

TEST_F(StudioWindow, BadArgumentsAreRefusedBeforeAnyWindowChanges) {
  for (const Json& args : {Json{{"selected", 12}}, Json{{"force", "yes"}}}) {
    SCOPED_TRACE(args.dump());
    auto reply = run("toggle_studio", args);
    EXPECT_FALSE(reply.ok());
    EXPECT_NE(reply.error().find("invalid argument"), std::string::npos) << reply.error();
    // Arguments are read before the window work begins, so a bad one does not build the studio as
    // a side effect.
    EXPECT_EQ(app->window("studio"), nullptr);
  }
}

TEST_F(StudioWindow, TheSelectionWaitsForThePageAndIsTakenOnce) {
  ASSERT_TRUE(run("toggle_studio", {{"force", false}}).ok());
  // The page hears of a selection in two ways, by this event and by asking for the stored value.
  // Each selection sends its own event, but just the latest is stored.
  app->listen("studio", "studio-select-decor");
  studio_window().visible = false;

  ASSERT_TRUE(run("toggle_studio", {{"selected", "11"}, {"force", false}}).ok());
  // A newer selection replaces one that was never taken.
  ASSERT_TRUE(run("toggle_studio", {{"selected", "12"}, {"force", false}}).ok());
  const auto events = delivered_to_studio();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].event, "studio-select-decor");
  EXPECT_EQ(events[1].payload, Json("12"));

  // Taking the value also clears it, so the second call returns null. The earlier "11" does not
  // come back after "12" has been taken.
  EXPECT_EQ(run("take_studio_selection", Json::object(), "studio").value(), Json("12"));
  EXPECT_EQ(run("take_studio_selection", Json::object(), "studio").value(), Json(nullptr));
  // No selection given: none stored.
  ASSERT_TRUE(run("toggle_studio").ok());
  EXPECT_EQ(run("take_studio_selection", Json::object(), "studio").value(), Json(nullptr));
}

TEST_F(StudioWindow, ASelectionSurvivesALostEvent) {
  ASSERT_TRUE(run("toggle_studio").ok());  // the page does not listen yet
  ASSERT_TRUE(run("toggle_studio", {{"selected", "plant-3"}}).ok());
  EXPECT_TRUE(delivered_to_studio().empty());
  // The event found no listener and was dropped, but the stored value is independent of it. A page
  // that starts late can still fetch what was selected.
  EXPECT_EQ(run("take_studio_selection", Json::object(), "studio").value(), Json("plant-3"));
}

// Two commands work on an existing studio whoever calls, so their error is that it does not exist.
// Hiding and minimising are reserved for the studio itself, and the caller is checked first: the
// tank window gets the same refusal before and after the studio is built.
TEST_F(StudioWindow, RefusalsAndMissingWindows) {
  struct Case {
    const char* command;
    const char* window;
    const char* error;
  };
  // Before the studio exists.
  const Case before[] = {
      {"toggle_studio_maximize", "main", "工作台不存在"},
      {"is_studio_maximized", "main", "工作台不存在"},
      {"hide_studio", "main", "只允许工作台隐藏自身"},
      {"minimize_studio", "main", "只允许工作台最小化自身"},
  };
  for (const Case& c : before) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(run(c.command, Json::object(), c.window).error(), c.error);
  }
  ASSERT_TRUE(run("toggle_studio").ok());
  const Case after[] = {
      {"hide_studio", "main", "只允许工作台隐藏自身"},
      {"minimize_studio", "main", "只允许工作台最小化自身"},
  };
  for (const Case& c : after) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(run(c.command, Json::object(), c.window).error(), c.error);
    EXPECT_TRUE(studio_window().visible);
    EXPECT_FALSE(studio_window().minimized);
  }
  // An existing studio does not help: the toggle needs the tank window to place it, so closing the
  // tank makes the toggle fail.
  app->close("main");
  EXPECT_EQ(run("toggle_studio").error(), "主窗口不存在");
}

TEST_F(StudioWindow, NoTankWindowBuildsNothing) {
  app->close("main");
  EXPECT_EQ(run("toggle_studio").error(), "主窗口不存在");
  // The tank is looked for before the studio is built, so the failure leaves no unplaced window
  // behind.
  EXPECT_EQ(app->window("studio"), nullptr);
}

TEST_F(StudioWindow, TheStudiosOwnTitleBarCommands) {
  ASSERT_TRUE(run("toggle_studio").ok());
  auto& s = studio_window();

  // The reply is the state after the toggle, not before it. The tank window may use this command
  // too, as the third call shows.
  EXPECT_EQ(run("toggle_studio_maximize", Json::object(), "studio").value(), Json(true));
  EXPECT_EQ(run("is_studio_maximized", Json::object(), "main").value(), Json(true));
  EXPECT_EQ(run("toggle_studio_maximize", Json::object(), "main").value(), Json(false));
  EXPECT_FALSE(s.maximized);
  // A refused maximise is an error and the state stays.
  s.fail_next("maximize", "maximise refused");
  EXPECT_EQ(run("toggle_studio_maximize", Json::object(), "studio").error(), "maximise refused");
  EXPECT_EQ(run("is_studio_maximized", Json::object(), "studio").value(), Json(false));

  EXPECT_TRUE(run("minimize_studio", Json::object(), "studio").ok());
  EXPECT_TRUE(s.minimized);
  // Even with force false a minimised studio is brought back instead of hidden, because it does
  // not count as shown.
  EXPECT_TRUE(run("toggle_studio", {{"force", false}}).ok());
  EXPECT_FALSE(s.minimized);
  EXPECT_TRUE(s.visible);

  // Hiding returns the focus to the tank just in one arrangement, which is not the one set up
  // here; the count must stay the same.
  const int tank_focus = tank_window->focus_requests;
  EXPECT_TRUE(run("hide_studio", Json::object(), "studio").ok());
  EXPECT_FALSE(s.visible);
  EXPECT_EQ(tank_window->focus_requests, tank_focus);
}

// The tank takes the focus when it is giant and not attached to the desktop layer. Either
// condition alone is not enough, as the large tank and the attached giant show.
TEST_F(StudioWindow, HidingBesideTheGiantTankFocusesIt) {
  struct Case {
    const char* what;
    TankTier tier;
    bool attached;
    bool tank_focused;
  };
  const Case cases[] = {
      {"mini", TankTier::mini, false, false},
      {"large", TankTier::large, false, false},
      {"giant", TankTier::wallpaper, false, true},
      {"giant in the desktop layer", TankTier::wallpaper, true, false},
  };
  ASSERT_TRUE(run("toggle_studio").ok());
  auto& s = studio_window();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // The inner block drops the guard before the studio is hidden, since the result of that call
      // depends on the same tank state.
      auto tank = desktop::tank_state_guard(state());
      tank->tier = c.tier;
      tank->attached = c.attached;
    }
    s.visible = true;
    const int before = tank_window->focus_requests;
    EXPECT_TRUE(studio::hide_studio_window(*app, s).ok());
    EXPECT_FALSE(s.visible);
    EXPECT_EQ(tank_window->focus_requests, before + (c.tank_focused ? 1 : 0));
  }
  // The tank window's own call is refused whatever the tier.
  EXPECT_EQ(studio::hide_studio_window(*app, *tank_window).error(), "只允许工作台隐藏自身");
  s.visible = true;
  // When the hide is refused, the error is returned and the studio stays visible.
  s.fail_next("hide", "hide refused");
  EXPECT_EQ(studio::hide_studio_window(*app, s).error(), "hide refused");
  EXPECT_TRUE(s.visible);
}

// The owner is set anew on every show and follows the attached flag, not the tier or the centring.
// The attached cases come after the others, so they also prove that an earlier owner "main" is
// cleared and not merely left alone.
TEST_F(StudioWindow, AShownStudioBelongsToTheTankUnlessTheTankIsInTheDesktopLayer) {
  struct Case {
    const char* what;
    TankTier tier;
    bool centered;
    bool attached;
    const char* owner;
  };
  const Case cases[] = {
      {"mini", TankTier::mini, false, false, "main"},
      {"centred mini", TankTier::mini, true, false, "main"},
      {"large", TankTier::large, false, false, "main"},
      {"giant", TankTier::wallpaper, false, false, "main"},
      {"mini in the desktop layer", TankTier::mini, false, true, ""},
      {"giant in the desktop layer", TankTier::wallpaper, false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      auto tank = desktop::tank_state_guard(state());
      tank->tier = c.tier;
      tank->centered = c.centered;
      tank->attached = c.attached;
    }
    EXPECT_TRUE(run("toggle_studio").ok());
    EXPECT_TRUE(studio_window().visible);
    EXPECT_EQ(studio_window().owner, c.owner);
    EXPECT_TRUE(studio::hide_studio_window(*app, studio_window()).ok());
  }
  // The studio is not shown when it cannot be given to the tank.
  studio_window().fail_next("set_owner", "BadWindow (invalid Window parameter)");
  EXPECT_EQ(run("toggle_studio").error(), "BadWindow (invalid Window parameter)");
  EXPECT_FALSE(studio_window().visible);
}

// The steps run in order: restore, place, show, focus. The first failure stops the rest and
// nothing is rolled back. When placing fails, the studio is therefore no longer minimised, but it
// is still hidden and at its old position.
TEST_F(StudioWindow, AFailingStepEndsTheToggleWithWhatItDid) {
  ASSERT_TRUE(run("toggle_studio").ok());
  auto& s = studio_window();
  s.visible = false;
  s.minimized = true;
  s.rect = {500, 300, 1160, 760};
  s.fail_next("set_position", "BadWindow (invalid Window parameter)");
  EXPECT_EQ(run("toggle_studio").error(), "BadWindow (invalid Window parameter)");
  EXPECT_FALSE(s.minimized);
  EXPECT_FALSE(s.visible);
  EXPECT_EQ(s.rect, (Rect{500, 300, 1160, 760}));

  struct Case {
    const char* operation;
    bool visible_after;
  };
  // A refused restore or show leaves the studio hidden. When the focus is refused, the show has
  // already happened, so the studio is visible although the command reports an error.
  for (const Case& c : {Case{"unminimize", false}, Case{"show", false}, Case{"set_focus", true}}) {
    SCOPED_TRACE(c.operation);
    s.visible = false;
    s.minimized = true;
    s.fail_next(c.operation, std::string(c.operation) + " refused");
    EXPECT_EQ(run("toggle_studio").error(), std::string(c.operation) + " refused");
    EXPECT_EQ(s.visible, c.visible_after);
  }
  tank_window->monitors.clear();
  EXPECT_EQ(run("toggle_studio").error(), "找不到显示器");
}

// Both calls are made while no studio exists. Whether to build one must be decided when each task
// runs, not when it is queued, or the second task would build a studio of its own.
TEST_F(StudioWindow, TwoQueuedTogglesMakeOneStudio) {
  test_support::ReplyCapture first, second;
  for (auto* reply : {&first, &second}) {
    shell::Invoke invoke = test_support::make_invoke("toggle_studio", Json::object(), "main", reply->reply());
    ASSERT_TRUE(commands::dispatch_command(registry, *app, invoke));
  }
  // Both tasks wait on the UI thread before it runs either.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // This loop waits without running the queue; pumping here would let the first task finish before
  // the second was posted.
  while (app->posted_count() < 2 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(app->posted_count(), 2u);
  pump_until([&] { return first.answered() && second.answered(); });
  EXPECT_TRUE(first.ok()) << first.error();
  EXPECT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(app->window_labels(), (std::vector<std::string>{"main", "studio"}));
  // The second toggle finds a visible studio, but without force set to false it shows it again
  // instead of hiding it.
  EXPECT_TRUE(studio_window().visible);
}

TEST_F(StudioWindow, TrayTasksOpenTheStudioAndTellThePage) {
  std::vector<std::string> reported;
  const studio::ErrorReporter report = [&](std::string m) { reported.push_back(std::move(m)); };

  // Run as tasks, waiting on the UI thread.
  auto as_task = [&](std::function<void()> task) {
    // The task blocks its own thread until the UI work is done, so the test thread has to stay
    // free to pump. The flag is atomic because one thread sets it while the other polls it, and
    // the join follows once the pump has ended.
    std::atomic<bool> done{false};
    std::thread t([&] {
      task();
      done = true;
    });
    pump_until([&] { return done.load(); });
    t.join();
  };
  as_task([&] { studio::open_studio_from_tray(*app, report); });
  EXPECT_TRUE(studio_window().visible);
  // The listeners are added after the first opening, because the studio window does not exist
  // before it.
  app->listen("studio", "autostart-path-warning");
  app->listen("studio", "onboarding-replay");
  // Hidden again so that the next check proves that the warning opens the studio and does not just
  // send its event.
  studio_window().visible = false;
  as_task([&] { studio::open_studio_with_autostart_warning(*app); });
  EXPECT_TRUE(studio_window().visible);
  as_task([&] { studio::open_studio_for_onboarding(*app, report); });
  EXPECT_TRUE(reported.empty());
  auto events = delivered_to_studio();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].event, "autostart-path-warning");
  EXPECT_EQ(events[0].payload, Json(nullptr));
  EXPECT_EQ(events[1].event, "onboarding-replay");

  // Failures: reported by two of them, dropped by the autostart warning,
  // and no event follows a failure.
  studio_window().fail_with = "the studio is gone";
  studio::open_studio_from_tray(*app, report);
  studio::open_studio_with_autostart_warning(*app);
  studio::open_studio_for_onboarding(*app, report);
  EXPECT_EQ(reported, (std::vector<std::string>{"the studio is gone", "the studio is gone"}));
  // The two events are those from before the failure; the list is cumulative, so an unchanged size
  // means that no new one was sent.
  EXPECT_EQ(delivered_to_studio().size(), 2u);
}

}  // namespace
