/*
 * Drives the tank commands through the test harness, with a simulated window and simulated
 * monitors, and checks every outcome from several sides: the reply, the record, the events, the
 * window and the settings file. A change that takes effect raises the record's revision by one and
 * sends one event carrying the whole record; a refused or failed one must leave all of it as it
 * was. Dock side, water, light and power mode are saved, while tier, view mode, coverage and
 * click-through are not. Tests empty the event list between steps, so a count covers only the
 * latest command.
 */
#include "desktop/tank_commands.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/tank_prefs.hpp"
#include "platform/files.hpp"
#include "support/file_size_limit.hpp"
#include "support/files.hpp"
#include "support/tank_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using base::Json;
using shell::Rect;

// The fixture with the tank window open and a few helpers.
class TankBench : public test_support::TankHarness {
 public:
  // The tank starts in the mini tier with its window open but not yet placed; a test that needs
  // the mini rectangle has to bring it about first.
  TankBench() { tank_window = &open_tank(); }

  // Puts the tank into `tier` through the command; fails the test if refused.
  void switch_to(const char* tier) {
    // A failing ASSERT inside a helper ends only the helper, so the calling test still runs on.
    // The events are taken here so that the caller's next count leaves the switch out.
    auto reply = call("set_tank_tier", {{"tier", tier}});
    ASSERT_TRUE(reply.ok()) << reply.error();
    take_events();
  }
  fs::path prefs_file() const { return data_folder() / "tank-prefs.json"; }
  Json saved_prefs() const {
    // Empty text becomes a null value, which makes a comparison fail plainly where parsing would
    // report a syntax error.
    const std::string text = test_support::read_bytes(prefs_file());
    return text.empty() ? Json() : Json::parse(text);
  }

  // Points at a window held by the app. A test that closes the window must also null this, as the
  // refusal table does, and the checks there test it before use.
  test_support::TestWindow* tank_window = nullptr;
};

// The helpers are kept apart from the googletest base so that a test can also build a `TankBench`
// as a local object, a fresh one for each table row.
class TankCommands : public ::testing::Test, public TankBench {};

// Fields are x, y, width and height. On the 1920-pixel screen both windowed tiers end at the right
// edge: 1286 + 634 and 883 + 1037 are each 1920.
const Rect kMini{1286, 0, 634, 1036};
const Rect kLarge{883, 143, 1037, 749};
const Rect kFullScreen{0, 0, 1920, 1080};

TEST_F(TankCommands, ReadersAnswerTheRecord) {
  auto record = call("get_tank_state");
  ASSERT_TRUE(record.ok());
  EXPECT_EQ(record.value(), desktop::tank_state_json(tank()));
  EXPECT_EQ(call("get_wallpaper_mode", Json::object(), "studio").value(), Json(false));
  // The flag is set straight in the record, past the commands, which is why no event may follow.
  desktop::tank_state_guard(state())->attached = true;
  EXPECT_EQ(call("get_wallpaper_mode").value(), Json(true));
  EXPECT_TRUE(take_events().empty());
}

TEST_F(TankCommands, PersistedFieldsSaveOnceAndRepeatsChangeNothing) {
  struct Case {
    const char* command;
    Json args;
    const char* window;
    const char* prefs_key;
    Json saved;
  };
  // The rows run on one tank and build on each other. The two light commands share the stored
  // field `light_mode`, so they need different values, "night" then "sunset", for the second to
  // count as a change. The water value 2.2 is the top of its range and must still be accepted.
  const Case cases[] = {
      {"set_tank_dock", {{"centered", true}}, "main", "centered", true},
      {"set_water_tuning", {{"key", "wave"}, {"value", 2.2}}, "studio", "tuning", {{"wave", 2.2}}},
      {"set_light_mode", {{"mode", "night"}}, "main", "light_mode", "night"},
      {"set_light_theme", {{"theme", "sunset"}}, "studio", "light_mode", "sunset"},
      {"set_power_mode", {{"mode", "limited"}}, "studio", "power_mode", "limited"},
  };
  std::uint64_t revision = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    auto first = call(c.command, c.args, c.window);
    ASSERT_TRUE(first.ok()) << first.error();
    ++revision;
    const desktop::TankState after = tank();
    EXPECT_EQ(after.revision, revision);
    // This command alone answers null; its effect is checked through the record and the event.
    if (std::string(c.command) == "set_light_theme")
      EXPECT_EQ(first.value(), Json(nullptr));
    else
      EXPECT_EQ(first.value(), desktop::tank_state_json(after));
    const auto events = take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], desktop::tank_state_json(after));
    EXPECT_EQ(saved_prefs()[c.prefs_key], c.saved);

    // The same value again: the current record, nothing saved or announced.
    fs::remove(prefs_file());
    // The file was just deleted, so any save by the repeated call would bring it back and be
    // caught below.
    auto again = call(c.command, c.args, c.window);
    ASSERT_TRUE(again.ok()) << again.error();
    if (std::string(c.command) != "set_light_theme") {
      EXPECT_EQ(again.value(), first.value());
    }
    EXPECT_EQ(tank().revision, revision);
    EXPECT_TRUE(take_events().empty());
    EXPECT_FALSE(fs::exists(prefs_file()));
  }
}

// −0 is in range; it is stored, announced and read back as 0, also from a
// file that holds it.
TEST_F(TankCommands, WaterTuningStoresMinusZeroAsZero) {
  auto set = call("set_water_tuning", {{"key", "speed"}, {"value", -0.0}}, "studio");
  ASSERT_TRUE(set.ok()) << set.error();
  // Minus zero compares equal to zero, so an ordinary comparison would pass either way; only the
  // sign bit tells them apart.
  EXPECT_FALSE(std::signbit(tank().tuning.at("speed")));
  EXPECT_EQ(set.value()["tuning"].dump(), R"({"speed":0.0})");
  const std::string saved = test_support::read_bytes(prefs_file());
  EXPECT_NE(saved.find(R"("tuning":{"speed":0.0})"), std::string::npos) << saved;

  desktop::TankState loaded;
  test_support::write_bytes(prefs_file(), R"({"light_mode":"day","centered":false,"tuning":{"wave":-0.0}})");
  // Loads into a new record without any command, so the result shows that the loader drops the
  // sign by itself.
  ASSERT_TRUE(desktop::apply_tank_prefs_file(data_folder(), loaded));
  EXPECT_FALSE(std::signbit(loaded.tuning.at("wave")));
}

TEST_F(TankCommands, ClickThroughRaisesTheRevisionOnEveryCall) {
  // Unlike the saved settings, a repeated value is not skipped here: two equal calls give
  // revisions 1 and 2 and an event each.
  for (std::uint64_t n = 1; n <= 2; ++n) {
    auto reply = call("set_click_through", {{"enabled", true}});
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(reply.value()["revision"], n);
    EXPECT_EQ(reply.value()["clickThrough"], true);
    EXPECT_EQ(take_events().size(), 1u);
  }
  EXPECT_TRUE(tank_window->ignore_cursor);
  EXPECT_FALSE(fs::exists(prefs_file()));

  // The giant tank keeps its input, but may be told to keep it.
  switch_to("wallpaper");
  auto refused = call("set_click_through", {{"enabled", true}});
  EXPECT_EQ(refused.error(), "全屏赏鱼保留交互；可主动压入壁纸");
  auto accepted = call("set_click_through", {{"enabled", false}});
  ASSERT_TRUE(accepted.ok());
  // Two calls, the switch to the giant tank and this accepted call make 4; the refusal in between
  // added nothing.
  EXPECT_EQ(accepted.value()["revision"], 4);
}

// Each refusal: the error text, and the record, the window, the file and
// the pages as they were.
TEST(TankCommandRefusals, ChangeNothing) {
  struct Case {
    const char* what;
    std::function<void(TankBench&)> arrange;
    const char* command;
    Json args;
    const char* window;
    std::string error;
  };
  // Only the record says the tank is attached; the window itself is untouched, which is enough for
  // the commands that consult the flag.
  auto attached = [](TankBench& t) { desktop::tank_state_guard(t.state())->attached = true; };
  auto giant = [](TankBench& t) { t.switch_to("wallpaper"); };
  auto no_window = [](TankBench& t) {
    t.app->close("main");
    t.tank_window = nullptr;
  };
  // A screen only 4 pixels high, which leaves no room to place a tank.
  auto tiny_screen = [](TankBench& t) { t.monitors->set_monitors({{{0, 0, 1920, 4}, {0, 0, 1920, 4}}}); };
  // The window fails its next cursor call, so this refusal comes after the command has passed its
  // own checks and reached the window.
  auto deaf_window = [](TankBench& t) { t.tank_window->fail_next("set_ignore_cursor", "BadWindow"); };
  auto nothing = [](TankBench&) {};
  const std::string arg = "invalid argument ";
  // The water rows sit just outside limits that other tests show to be accepted: 2.2000001 against
  // 2.2, and -0.0001 against 0. The power mode row sent from the tank uses a valid mode, so the
  // calling window is the only reason to refuse it. While attached, even switching click-through
  // off is refused.
  const Case cases[] = {
      {"unknown water key",
       nothing,
       "set_water_tuning",
       {{"key", "Wave"}, {"value", 1}},
       "main",
       "Unknown water parameter"},
      {"water above its range",
       nothing,
       "set_water_tuning",
       {{"key", "wave"}, {"value", 2.2000001}},
       "main",
       "Water parameter out of range"},
      {"water below its range",
       nothing,
       "set_water_tuning",
       {{"key", "speed"}, {"value", -0.0001}},
       "main",
       "Water parameter out of range"},
      {"water far out of range",
       nothing,
       "set_water_tuning",
       {{"key", "rays"}, {"value", 1e308}},
       "main",
       "Water parameter out of range"},
      {"unknown scene", nothing, "set_light_mode", {{"mode", "dusk"}}, "main", "未知灯光场景"},
      {"scene names are exact", nothing, "set_light_theme", {{"theme", "Day"}}, "studio", "未知灯光场景"},
      {"power mode from the tank", nothing, "set_power_mode", {{"mode", "off"}}, "main", "studio_only"},
      {"tier names are exact",
       nothing,
       "set_tank_tier",
       {{"tier", "Giant"}},
       "main",
       arg + "`tier` for command set_tank_tier: expected a tier name, got \"Giant\""},
      {"view mode missing", nothing, "set_tank_view_mode", Json::object(), "main",
       "command set_tank_view_mode missing required argument `viewMode`"},
      {"power mode unknown",
       nothing,
       "set_power_mode",
       {{"mode", "Auto"}},
       "studio",
       arg + "`mode` for command set_power_mode: expected a power mode name, got \"Auto\""},
      {"click-through while attached",
       attached,
       "set_click_through",
       {{"enabled", false}},
       "main",
       "桌面壁纸模式由系统桌面处理鼠标输入"},
      {"dock while the mini tank is attached",
       attached,
       "set_tank_dock",
       {{"centered", true}},
       "main",
       "请先退出原地压入，再调整鱼缸位置。"},
      {"click-through on the giant tank",
       giant,
       "set_click_through",
       {{"enabled", true}},
       "studio",
       "全屏赏鱼保留交互；可主动压入壁纸"},
      {"tier without the tank window", no_window, "set_tank_tier", {{"tier", "large"}}, "studio", "主窗口不存在"},
      {"click-through without the tank window",
       no_window,
       "set_click_through",
       {{"enabled", true}},
       "studio",
       "主窗口不存在"},
      {"dock without the tank window", no_window, "set_tank_dock", {{"centered", true}}, "studio", "主窗口不存在"},
      {"dock on a screen too small", tiny_screen, "set_tank_dock", {{"centered", true}}, "main", "显示器工作区过小"},
      {"click-through the window refuses", deaf_window, "set_click_through", {{"enabled", true}}, "main", "BadWindow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TankBench t;
    c.arrange(t);
    // The snapshot is taken after the arrangement, since arranging may itself change things:
    // switching to the giant tank raises the revision and moves the window.
    const desktop::TankState before = t.tank();
    const std::optional<Rect> rect = t.tank_window ? std::optional<Rect>(t.tank_window->rect) : std::nullopt;
    const bool ignoring = t.tank_window && t.tank_window->ignore_cursor;
    auto reply = t.call(c.command, c.args, c.window);
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), c.error);
    EXPECT_EQ(desktop::tank_state_json(t.tank()), desktop::tank_state_json(before));
    if (t.tank_window) {
      EXPECT_EQ(t.tank_window->rect, *rect);
      EXPECT_EQ(t.tank_window->ignore_cursor, ignoring);
    }
    EXPECT_TRUE(t.take_events().empty());
    // None of the arrangements saves anything, so a file found here could only come from the
    // refused command.
    EXPECT_FALSE(fs::exists(t.prefs_file()));
    EXPECT_FALSE(t.state().busy.load());
  }
}

TEST_F(TankCommands, TierSwitchSetsTheWindowAndTheRecord) {
  // The tank already is mini. Asking for it again succeeds with revision 0 and does not touch the
  // window at all, so it stays where it was opened.
  auto same = call("set_tank_tier", {{"tier", "mini"}});
  ASSERT_TRUE(same.ok());
  EXPECT_EQ(same.value()["revision"], 0);
  EXPECT_TRUE(tank_window->calls.empty());
  EXPECT_TRUE(take_events().empty());

  // Turned on so that the first step can show a tier switch giving the pointer back to the window.
  // It uses up revision 1, where the count below begins.
  ASSERT_TRUE(call("set_click_through", {{"enabled", true}}).ok());
  take_events();
  struct Step {
    const char* tier;
    const char* name;
    const char* coverage;
    const char* view;
    Rect rect;
    bool on_top, skip_taskbar;
    std::uint8_t alpha;
  };
  // The order matters: every row must differ in tier from the one before, or the switch would be
  // skipped and the revision would not rise. "giant" and "half" are accepted as input, but the
  // record always answers "wallpaper" and "large".
  const Step steps[] = {
      {"large", "large", "windowed", "orbit3d", kLarge, false, false, 255},
      // An alias of earlier releases.
      {"giant", "wallpaper", "fullscreen", "immersive", kFullScreen, true, false, 255},
      {"mini", "mini", "windowed", "orbit3d", kMini, true, true, 0},
      {"wallpaper", "wallpaper", "fullscreen", "immersive", kFullScreen, true, false, 255},
      {"half", "large", "windowed", "orbit3d", kLarge, false, false, 255},
  };
  std::uint64_t revision = 1;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.tier);
    const int focus_before = tank_window->focus_requests;
    auto reply = call("set_tank_tier", {{"tier", step.tier}}, "studio");
    ASSERT_TRUE(reply.ok()) << reply.error();
    const Json value = reply.value();
    EXPECT_EQ(value["tier"], step.name);
    EXPECT_EQ(value["coverage"], step.coverage);
    EXPECT_EQ(value["viewMode"], step.view);
    EXPECT_EQ(value["attached"], false);
    EXPECT_EQ(value["clickThrough"], false);
    EXPECT_EQ(value["revision"], ++revision);
    EXPECT_EQ(tank_window->rect, step.rect);
    EXPECT_EQ(tank_window->always_on_top, step.on_top);
    EXPECT_EQ(tank_window->skip_taskbar, step.skip_taskbar);
    // The mini tank has a fully transparent background, alpha 0; the other tiers are opaque.
    EXPECT_EQ(tank_window->background.a, step.alpha);
    EXPECT_FALSE(tank_window->ignore_cursor);
    EXPECT_TRUE(tank_window->visible);
    // The giant tank takes the keyboard focus.
    EXPECT_EQ(tank_window->focus_requests - focus_before, std::string(step.name) == "wallpaper" ? 1 : 0);
    const auto events = take_events();
    ASSERT_EQ(events.size(), 1u);
    // The pages get the same record the caller is answered with, so neither needs to ask again.
    EXPECT_EQ(events[0], value);
    EXPECT_FALSE(state().busy.load());
  }
  EXPECT_FALSE(fs::exists(prefs_file()));
}

TEST_F(TankCommands, BusyFlagTurnsAwayModeSwitchesOnly) {
  // Stands in for a switch that is still running. The refused calls must leave the flag set,
  // because clearing it would let another switch in beside the first.
  state().busy = true;
  for (auto [command, args] : {std::pair<const char*, Json>{"set_tank_tier", {{"tier", "large"}}},
                               {"set_tank_view_mode", {{"viewMode", "immersive"}}}}) {
    SCOPED_TRACE(command);
    auto reply = call(command, args);
    EXPECT_EQ(reply.error(), "正在切换鱼缸模式");
    // The flag is its holder's to clear.
    EXPECT_TRUE(state().busy.load());
  }
  // Still the rectangle the window was opened with, so the refusal came before any placement.
  EXPECT_EQ(tank_window->rect, (Rect{0, 0, 800, 600}));
  // Other changes go on while a switch runs.
  EXPECT_TRUE(call("set_light_mode", {{"mode", "off"}}).ok());
  EXPECT_EQ(take_events().size(), 1u);

  state().busy = false;
  EXPECT_TRUE(call("set_tank_tier", {{"tier", "large"}}).ok());
  EXPECT_FALSE(state().busy.load());
  // The count of 2 makes both monitor reads fail, the one for the switch and the one for putting
  // the window back. The flag must be cleared on this path too, or each later mode switch would be
  // refused.
  monitors->fail("GetMonitorInfoW", 1461, "Invalid monitor handle.", 2);
  EXPECT_FALSE(call("set_tank_tier", {{"tier", "mini"}}).ok());
  EXPECT_FALSE(state().busy.load());
  EXPECT_TRUE(call("set_tank_view_mode", {{"viewMode", "immersive"}}).ok());
  EXPECT_FALSE(state().busy.load());
}

TEST_F(TankCommands, FailedTierSwitchPutsTheWindowBackAndKeepsTheRecord) {
  switch_to("mini");  // the start tier: nothing happens
  ASSERT_TRUE(call("set_click_through", {{"enabled", true}}).ok());
  // Asking for mini at the start does nothing, so only the way through large and back really
  // places the window at `kMini`. Switching also turns click-through off, so it is turned on again
  // afterwards, to give the restore something to bring back.
  ASSERT_TRUE(call("set_tank_tier", {{"tier", "large"}}).ok());
  ASSERT_TRUE(call("set_tank_tier", {{"tier", "mini"}}).ok());
  ASSERT_TRUE(call("set_click_through", {{"enabled", true}}).ok());
  take_events();
  const desktop::TankState before = tank();
  ASSERT_EQ(tank_window->rect, kMini);

  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string error;
  };
  const std::string monitor_error = "读取主显示器失败: Invalid monitor handle. (os error 1461)";
  // Each row stops the switch at a different stage. A single failure is spent by the switch, so
  // the restore that follows works; the last row fails twice, and then both errors are joined in
  // one text, the cause first.
  const Case cases[] = {
      {"the monitor cannot be read", [&] { monitors->fail("GetMonitorInfoW", 1461, "Invalid monitor handle."); },
       monitor_error},
      {"the window refuses its background", [&] { tank_window->fail_next("set_background", "BadMatch"); }, "BadMatch"},
      {"the move fails", [&] { tank_window->fail_next("set_rect", "BadValue"); },
       "调整鱼缸窗口位置和尺寸失败: BadValue"},
      {"the pointer cannot be given back", [&] { tank_window->fail_next("set_ignore_cursor", "BadWindow"); },
       "BadWindow"},
      {"the restore fails too", [&] { monitors->fail("GetMonitorInfoW", 1461, "Invalid monitor handle.", 2); },
       monitor_error + "; restore: " + monitor_error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    auto reply = call("set_tank_tier", {{"tier", "large"}});
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), c.error);
    EXPECT_EQ(desktop::tank_state_json(tank()), desktop::tank_state_json(before));
    EXPECT_TRUE(take_events().empty());
    // This holds in the last row as well: there the monitor could not be read, so no new rectangle
    // was ever applied.
    EXPECT_EQ(tank_window->rect, kMini);
    EXPECT_TRUE(tank_window->always_on_top);
    EXPECT_TRUE(tank_window->skip_taskbar);
    EXPECT_EQ(tank_window->background.a, 0);
    // The pointer passes through again, as it did before the switch.
    EXPECT_TRUE(tank_window->ignore_cursor);
    EXPECT_FALSE(state().busy.load());
  }
}

TEST_F(TankCommands, FailingSaveChangesNothing) {
  // The value equals the current one, yet the call still moves the window to its place, which the
  // later rectangle checks rely on.
  ASSERT_TRUE(call("set_tank_dock", {{"centered", false}}).ok());  // places the window
  // A real save, so that there is an earlier file whose contents can be compared after the
  // failures.
  ASSERT_TRUE(call("set_light_mode", {{"mode", "night"}}).ok());
  take_events();
  const std::string stored = test_support::read_bytes(prefs_file());
  ASSERT_FALSE(stored.empty());
  const desktop::TankState before = tank();

  struct Case {
    const char* command;
    Json args;
    const char* window;
  };
  // Each row must differ from the stored record, here night light and the right-hand dock; a
  // repeated value would skip the save and succeed even on a full disk.
  const Case cases[] = {
      {"set_tank_dock", {{"centered", true}}, "main"},
      {"set_water_tuning", {{"key", "caustic"}, {"value", 4.0}}, "main"},
      {"set_light_mode", {{"mode", "sunset"}}, "main"},
      {"set_light_theme", {{"theme", "off"}}, "studio"},
      {"set_power_mode", {{"mode", "off"}}, "studio"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // The reply is kept outside the block because the limit ends with it: the checks, and whatever
    // they print or write, then run without the limit.
    std::optional<test_support::ReplyCapture> answered;
    {
      // The disk fills up: no save can be written.
      test_support::FileSizeLimit full_disk(8);
      answered.emplace(call(c.command, c.args, c.window));
    }
    auto& reply = *answered;
    ASSERT_FALSE(reply.ok());
    EXPECT_TRUE(reply.error().starts_with("无法保存鱼缸设置：")) << reply.error();
    EXPECT_EQ(desktop::tank_state_json(tank()), desktop::tank_state_json(before));
    EXPECT_TRUE(take_events().empty());
    // The dock side was tried on the window, then given back.
    EXPECT_EQ(tank_window->rect, kMini);
    // The old file must survive byte for byte, so a failed save may not cut it short or leave a
    // half-written one in its place.
    EXPECT_EQ(test_support::read_bytes(prefs_file()), stored);
    EXPECT_TRUE(test_support::temporary_files(data_folder()).empty());
  }
}

TEST_F(TankCommands, DockMovesTheWindowButNotTheGiantTank) {
  auto centred = call("set_tank_dock", {{"centered", true}});
  ASSERT_TRUE(centred.ok());
  // Centred means half of the free width on each side: (1920 - 634) / 2 = 643.
  EXPECT_EQ(tank_window->rect, (Rect{643, 0, 634, 1036}));
  switch_to("large");
  // The switch to large keeps the centred choice: (1920 - 1037) / 2 is 441.5, rounded down to 441.
  EXPECT_EQ(tank_window->rect, (Rect{441, 143, 1037, 749}));
  switch_to("wallpaper");
  // On the giant tank the new side is recorded but the window keeps the full screen; the side
  // takes effect once the tank is mini again.
  auto right = call("set_tank_dock", {{"centered", false}});
  ASSERT_TRUE(right.ok());
  EXPECT_EQ(right.value()["centered"], false);
  EXPECT_EQ(tank_window->rect, kFullScreen);
  switch_to("mini");
  EXPECT_EQ(tank_window->rect, kMini);
}

TEST_F(TankCommands, GiantFullScreenAndViewModeOnlyChangeTheGiantTank) {
  // In the mini tier both commands succeed and do nothing. Asking for "immersive" is no mere
  // repeat, since this tier's view is "orbit3d", so it is the tier that makes them idle.
  for (auto [command, args] : {std::pair<const char*, Json>{"set_giant_fullscreen", {{"enabled", false}}},
                               {"set_tank_view_mode", {{"viewMode", "immersive"}}}}) {
    SCOPED_TRACE(command);
    auto reply = call(command, args);
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply.value(), desktop::tank_state_json(tank()));
    EXPECT_EQ(tank().revision, 0u);
  }
  EXPECT_TRUE(take_events().empty());

  switch_to("wallpaper");
  struct Step {
    const char* command;
    Json args;
    const char* coverage;
    const char* view;
    std::uint64_t revision;
    Rect rect;
  };
  // The screen without its bottom 40 pixels, which is what the giant tank covers when full screen
  // is off.
  const Rect work{0, 0, 1920, 1040};
  // The steps run on from each other. Changing the coverage also resets the view, to "orbit3d" for
  // the work area and "immersive" for full screen, whereas changing the view leaves the coverage
  // alone. Repeated rows keep the revision, 2 and 3 here, and must not announce anything.
  const Step steps[] = {
      {"set_giant_fullscreen", {{"enabled", false}}, "workarea", "orbit3d", 2, work},
      {"set_giant_fullscreen", {{"enabled", false}}, "workarea", "orbit3d", 2, work},
      {"set_tank_view_mode", {{"viewMode", "immersive"}}, "workarea", "immersive", 3, work},
      {"set_tank_view_mode", {{"viewMode", "immersive"}}, "workarea", "immersive", 3, work},
      {"set_giant_fullscreen", {{"enabled", true}}, "fullscreen", "immersive", 4, kFullScreen},
      {"set_tank_view_mode", {{"viewMode", "orbit3d"}}, "fullscreen", "orbit3d", 5, kFullScreen},
  };
  // The switch to the giant tank above was revision 1. A step with the same revision as the one
  // before it expects no event, any other expects exactly one.
  std::uint64_t last = 1;
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.command) + " " + step.args.dump());
    auto reply = call(step.command, step.args);
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(reply.value()["coverage"], step.coverage);
    EXPECT_EQ(reply.value()["viewMode"], step.view);
    EXPECT_EQ(reply.value()["revision"], step.revision);
    EXPECT_EQ(tank_window->rect, step.rect);
    EXPECT_EQ(take_events().size(), step.revision == last ? 0u : 1u);
    last = step.revision;
    // Always on top stays as the tier switch left it.
    EXPECT_TRUE(tank_window->always_on_top);
  }
  EXPECT_FALSE(fs::exists(prefs_file()));
}

}  // namespace
