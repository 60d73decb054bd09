/*
 * Runs app::setup_app against a test application and checks what it leaves behind: the "main"
 * window, the tank record, the queued events and the preferences file. A test first arranges the
 * starting conditions, such as an altered record, a stored file, a failing monitor call or a
 * missing environment, then runs set-up and inspects the result. Events are queued during set-up,
 * so a check on them has to listen and then run the posted work before it reads what was
 * delivered. The failure tests also check how far set-up got before it stopped.
 */
#include "app/setup.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "desktop/state.hpp"
#include "tank_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using shell::Json;
using shell::Rect;

class SetupSequence : public test_support::TankFixture {
 protected:
  test_support::TestWindow* tank_window() { return app->test_window("main"); }
  // What the pages got once they listened: set-up emits before any page
  // could, and the event goes to whoever listens when it is delivered.
  std::vector<Json> first_events(const std::string& event = "tank-state-changed") {
    app->listen("main", event);
    app->run_posted();
    std::vector<Json> found;
    for (const auto& d : app->delivered())
      if (d.event == event) found.push_back(d.payload);
    return found;
  }
};

TEST_F(SetupSequence, StartsTheMiniTankPlacedAndShownAndTellsThePagesRevisionZero) {
  {
    // Whatever the record held before, the tank starts as the mini tank.
    auto tank = desktop::tank_state_guard(state());
    // These three values differ from what set-up must leave, so the checks for mini, windowed and
    // orbit3d below show a real reset. The guard ends with the block, before setup_app works on
    // the same record.
    tank->tier = desktop::TankTier::wallpaper;
    tank->coverage = desktop::Coverage::fullscreen;
    tank->view_mode = desktop::ViewMode::immersive;
    // Unlike the three fields above, the light mode is expected to come through set-up unchanged.
    tank->light_mode = "night";
  }
  ASSERT_TRUE(app::setup_app(*app).ok());
  auto* w = tank_window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->record.page, "index.html");
  // The right edge lies at 1286 + 634 = 1920. A centred tank starts at half that offset, 643, as
  // the preference cases below expect.
  EXPECT_EQ(w->rect, (Rect{1286, 0, 634, 1036}));
  EXPECT_TRUE(w->visible);
  EXPECT_TRUE(w->always_on_top);
  EXPECT_TRUE(w->skip_taskbar);
  EXPECT_EQ(w->background.a, 0);
  // Stops the test before size() - 2 could wrap around on a shorter list.
  ASSERT_GE(w->calls.size(), 2u);
  // Placing comes directly before showing, so the window does not appear at an earlier position.
  EXPECT_EQ(w->calls.back(), "show");
  EXPECT_EQ(w->calls[w->calls.size() - 2], "set_rect");

  const desktop::TankState tank = this->tank();
  EXPECT_EQ(tank.tier, desktop::TankTier::mini);
  EXPECT_EQ(tank.coverage, desktop::Coverage::windowed);
  EXPECT_EQ(tank.view_mode, desktop::ViewMode::orbit3d);
  EXPECT_EQ(tank.light_mode, "night");
  EXPECT_EQ(tank.revision, 0u);
  const auto events = first_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["revision"], 0);
  EXPECT_EQ(events[0], desktop::tank_state_json(tank));
}

TEST_F(SetupSequence, ReadsTheStoredPreferences) {
  struct Case {
    const char* what;
    std::optional<std::string> file;  // none: no file
    Json expected;                    // the persisted fields of the record afterwards
    Rect rect;
  };
  // Also the expected outcome for a file that is refused as a whole: none of its fields may leak
  // through.
  const Json defaults = {{"power_mode", "auto"}, {"light_mode", "day"}, {"centered", false}, {"tuning", Json::object()}};
  const Case cases[] = {
      {"no file", std::nullopt, defaults, {1286, 0, 634, 1036}},
      {"every field applied",
       R"({"power_mode":"off","light_mode":"sunset","centered":true,"tuning":{"rays":4,"wave":0}})",
       {{"power_mode", "off"}, {"light_mode", "sunset"}, {"centered", true}, {"tuning", {{"rays", 4.0}, {"wave", 0.0}}}},
       {643, 0, 634, 1036}},
      // An unknown scene keeps "day"; each bad tuning entry is dropped alone.
      {"unknown scene and bad tuning entries",
       R"({"power_mode":"limited","light_mode":"dusk","centered":true,)"
       R"("tuning":{"wave":1.5,"Wave":1,"speed":2.5,"caustic":-1,"reflection":"4","rays":4}})",
       {{"power_mode", "limited"}, {"light_mode", "day"}, {"centered", true}, {"tuning", {{"rays", 4.0}, {"wave", 1.5}}}},
       {643, 0, 634, 1036}},
      {"no power mode is auto", R"({"light_mode":"night","centered":false,"tuning":{}})",
       {{"power_mode", "auto"}, {"light_mode", "night"}, {"centered", false}, {"tuning", Json::object()}},
       {1286, 0, 634, 1036}},
      {"not JSON", "power_mode=off", defaults, {1286, 0, 634, 1036}},
      {"a duplicated key refuses the whole file",
       R"({"power_mode":"off","light_mode":"night","centered":true,"centered":false,"tuning":{}})", defaults,
       {1286, 0, 634, 1036}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh harness per case keeps one case's file and record from reaching the next.
    test_support::TankHarness h;
    if (c.file) {
      // The file must be complete before set-up reads it; the temporary stream closes at the end
      // of its statement.
      fs::create_directories(h.data_folder());
      std::ofstream(h.data_folder() / "tank-prefs.json", std::ios::binary) << *c.file;
    }
    ASSERT_TRUE(app::setup_app(*h.app).ok());
    const desktop::TankState tank = h.tank();
    Json got = desktop::tank_state_json(tank);
    // The state's JSON spells its keys in camel case, the stored file with underscores.
    EXPECT_EQ(got["powerMode"], c.expected["power_mode"]);
    EXPECT_EQ(got["lightMode"], c.expected["light_mode"]);
    EXPECT_EQ(got["centered"], c.expected["centered"]);
    EXPECT_EQ(got["tuning"], c.expected["tuning"]);
    EXPECT_EQ(tank.revision, 0u);
    EXPECT_EQ(h.app->test_window("main")->rect, c.rect);
    // Nothing is reported and nothing written back.
    h.app->listen("main", "wallpaper-error");
    h.app->run_posted();
    for (const auto& d : h.app->delivered()) EXPECT_NE(d.event, "wallpaper-error");
    if (c.file) {
      std::ifstream in(h.data_folder() / "tank-prefs.json", std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), *c.file);
    } else {
      EXPECT_FALSE(fs::exists(h.data_folder() / "tank-prefs.json"));
    }
  }
}

TEST_F(SetupSequence, FailsWhenTheTankCannotBePlaced) {
  monitors->fail("GetMonitorInfoW", 1461, "Invalid monitor handle.");
  auto s = app::setup_app(*app);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), "读取主显示器失败: Invalid monitor handle. (os error 1461)");
  // The window already exists when placing fails, but it must not have been shown.
  EXPECT_NE(tank_window()->calls.back(), "show");
  EXPECT_TRUE(first_events().empty());
}

TEST_F(SetupSequence, FailsWithoutTheApplicationDataFolders) {
  // The environment belongs to the whole process, so the old values are kept as copies, with
  // nullopt for a variable that was not set.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const char* name : {"LOCALAPPDATA", "XDG_DATA_HOME", "HOME"}) {
    const char* v = std::getenv(name);
    saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    ::unsetenv(name);
  }
  auto s = app::setup_app(*app);
  // Restored before the assertions, since a failing ASSERT returns at once and would leave later
  // tests without these variables.
  for (const auto& [name, value] : saved) {
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
  }
  ASSERT_FALSE(s.ok());
  EXPECT_TRUE(s.error().starts_with("cannot resolve the local application-data folder")) << s.error();
  // The folder is needed before the window: this failure leaves no window at all, unlike the
  // placing failure above.
  EXPECT_EQ(app->window("main"), nullptr);
}

}  // namespace
