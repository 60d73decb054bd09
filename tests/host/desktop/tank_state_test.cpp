/*
 * Checks the JSON form of a TankState, the names and numbers of its enums, the comparison that
 * decides whether saved fields differ, and the start values of the shared desktop::State. JSON is
 * mostly compared as dumped text, which makes key order part of the contract. The parsers return
 * an empty optional for a name they do not know, so each table pairs a text with an optional. The
 * last two tests reach the tank through State, changing it under a guard and reading it through
 * snapshots.
 */
#include "desktop/tank_state.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "desktop/state.hpp"

namespace {

using desktop::Coverage;
using desktop::PowerMode;
using desktop::TankState;
using desktop::TankTier;
using desktop::ViewMode;

// The keys are in camel case here, such as lightMode, whereas the preferences file uses
// light_mode. The two formats are separate and have to be changed separately.
TEST(TankStateJson, StartValuesInFixedKeyOrder) {
  EXPECT_EQ(desktop::tank_state_json(TankState{}).dump(),
            R"({"tier":"mini","clickThrough":false,"lightMode":"day","revision":0,"centered":false,)"
            R"("attached":false,"wallpaperBacking":true,"powerMode":"auto","coverage":"windowed",)"
            R"("viewMode":"orbit3d","tuning":{}})");
}

// Each field gets a value other than its start value, so one that was left out or written as a
// constant would show.
TEST(TankStateJson, EveryFieldWrittenByNameAndTuningSortedByKey) {
  TankState s;
  s.tier = TankTier::wallpaper;
  s.click_through = true;
  s.light_mode = "night";
  // The largest unsigned 64-bit value, 2^64 - 1. It must be printed digit for digit; a detour
  // through a double would round it to 2^64.
  s.revision = 18446744073709551615ull;
  s.centered = true;
  s.attached = true;
  s.wallpaper_backing = false;
  s.power_mode = PowerMode::limited;
  s.coverage = Coverage::workarea;
  s.view_mode = ViewMode::immersive;
  // Listed out of order on purpose: the map sorts by key, and whole numbers such as 2 are written
  // as 2.0 because the values are doubles.
  s.tuning = {{"wave", 1.5}, {"speed", 2}, {"rays", 0.25}, {"reflection", 4}, {"caustic", 0}};
  EXPECT_EQ(desktop::tank_state_json(s).dump(),
            R"({"tier":"wallpaper","clickThrough":true,"lightMode":"night","revision":18446744073709551615,)"
            R"("centered":true,"attached":true,"wallpaperBacking":false,"powerMode":"limited",)"
            R"("coverage":"workarea","viewMode":"immersive",)"
            R"("tuning":{"caustic":0.0,"rays":0.25,"reflection":4.0,"speed":2.0,"wave":1.5}})");
}

TEST(TankStateJson, CoverageNames) {
  const std::pair<Coverage, const char*> cases[] = {
      {Coverage::windowed, "windowed"},
      {Coverage::fullscreen, "fullscreen"},
      {Coverage::workarea, "workarea"},
      {Coverage::desktop, "desktop"},
  };
  for (const auto& [coverage, name] : cases) {
    TankState s;
    s.coverage = coverage;
    EXPECT_EQ(desktop::tank_state_json(s)["coverage"], name);
  }
}

// An enumerator inserted ahead of one of these would shift its number and fail here.
TEST(TankStateEnums, NumericValueIsDeclarationOrder) {
  EXPECT_EQ(static_cast<int>(TankTier::wallpaper), 2);
  EXPECT_EQ(static_cast<int>(PowerMode::off), 2);
  EXPECT_EQ(static_cast<int>(Coverage::desktop), 3);
  EXPECT_EQ(static_cast<int>(ViewMode::immersive), 1);
}

// Several names lead to one tier: "half" and "pro" mean large, and "giant", "ultra" and
// "wallpaper_giant" mean wallpaper. Matching is exact, so another case, a trailing space or a
// hyphen instead of the underscore gives no tier.
TEST(TankStateEnums, TierNamesAndAliases) {
  const std::pair<const char*, std::optional<TankTier>> cases[] = {
      {"mini", TankTier::mini},
      {"half", TankTier::large},
      {"large", TankTier::large},
      {"pro", TankTier::large},
      {"giant", TankTier::wallpaper},
      {"ultra", TankTier::wallpaper},
      {"wallpaper", TankTier::wallpaper},
      {"wallpaper_giant", TankTier::wallpaper},
      {"Mini", std::nullopt},
      {"LARGE", std::nullopt},
      {"mini ", std::nullopt},
      {"", std::nullopt},
      {"wallpaper-giant", std::nullopt},
      {"small", std::nullopt},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(desktop::parse_tank_tier(name), expected) << name;
  // The name written for a tier must parse back to that same tier.
  for (TankTier t : {TankTier::mini, TankTier::large, TankTier::wallpaper})
    EXPECT_EQ(desktop::parse_tank_tier(desktop::tank_tier_name(t)), t);
}

// Unlike tiers, these have no aliases: "orbit" is not short for "orbit3d", and "fullscreen" is a
// coverage name, not a view mode.
TEST(TankStateEnums, PowerAndViewTakeExactlyTheirNames) {
  const std::pair<const char*, std::optional<PowerMode>> power[] = {
      {"auto", PowerMode::auto_}, {"limited", PowerMode::limited}, {"off", PowerMode::off},
      {"Auto", std::nullopt},     {"OFF", std::nullopt},           {"on", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [name, expected] : power) EXPECT_EQ(desktop::parse_power_mode(name), expected) << name;

  const std::pair<const char*, std::optional<ViewMode>> view[] = {
      {"orbit3d", ViewMode::orbit3d}, {"immersive", ViewMode::immersive}, {"Orbit3d", std::nullopt},
      {"orbit", std::nullopt},        {"fullscreen", std::nullopt},
  };
  for (const auto& [name, expected] : view) EXPECT_EQ(desktop::parse_view_mode(name), expected) << name;
}

// "auto" is a power mode and not a scene, and the trailing space in "night " is enough to be
// refused.
TEST(TankStateScenes, OnlyTheFourScenesExactly) {
  for (const char* name : {"day", "sunset", "night", "off"}) EXPECT_TRUE(desktop::is_light_scene(name)) << name;
  for (const char* name : {"Day", "dawn", "", "night ", "auto"}) EXPECT_FALSE(desktop::is_light_scene(name)) << name;
}

// First changes the seven fields that are not saved and expects equality, then changes the saved
// ones one at a time and expects a difference.
TEST(TankStatePrefsEqual, ComparesOnlyThePersistedFields) {
  TankState base;
  base.tuning = {{"wave", 1.0}};

  TankState other = desktop::clone_tank_state(base);
  other.tier = TankTier::large;
  other.click_through = true;
  other.revision = 9;
  other.attached = true;
  other.wallpaper_backing = false;
  other.coverage = Coverage::desktop;
  other.view_mode = ViewMode::immersive;
  EXPECT_TRUE(desktop::prefs_equal(base, other));

  struct Case {
    const char* what;
    // A plain function pointer is enough, since the lambdas below capture nothing.
    void (*change)(TankState&);
  };
  // The comparison is exact. "Day" differs from "day" although it is no valid scene, and 1.0000001
  // differs from 1.0 because no tolerance is applied.
  const Case cases[] = {
      {"light mode", [](TankState& s) { s.light_mode = "Day"; }},
      {"centred", [](TankState& s) { s.centered = true; }},
      {"power mode", [](TankState& s) { s.power_mode = PowerMode::off; }},
      {"tuning value", [](TankState& s) { s.tuning["wave"] = 1.0000001; }},
      {"tuning key added", [](TankState& s) { s.tuning["speed"] = 1.0; }},
      {"tuning key removed", [](TankState& s) { s.tuning.clear(); }},
  };
  for (const auto& c : cases) {
    // A fresh clone for each row keeps one change from hiding behind an earlier one.
    TankState changed = desktop::clone_tank_state(base);
    c.change(changed);
    EXPECT_FALSE(desktop::prefs_equal(base, changed)) << c.what;
  }
}

// Pins what a new State holds before anything has used it: a tank at its start values, empty
// optionals, no busy flag, a language value of 255 and a render budget of 0.
TEST(DesktopState, RegistrationValues) {
  desktop::State state;
  EXPECT_EQ(desktop::tank_state_json(desktop::tank_state_snapshot(state)), desktop::tank_state_json(TankState{}));
  EXPECT_EQ(state.tank.name(), "tank state");
  EXPECT_EQ(state.tray.name(), "tray");
  EXPECT_FALSE(state.tray.snapshot().has_value());
  EXPECT_EQ(state.wallpaper_session.name(), "wallpaper session");
  EXPECT_FALSE(state.wallpaper_session.lock()->has_value());
  EXPECT_FALSE(state.busy.load());
  EXPECT_EQ(state.language.name(), "language");
  EXPECT_EQ(state.language.snapshot(), 255);
  EXPECT_EQ(state.render_budget.load(), 0);
  EXPECT_EQ(state.studio_selection.name(), "studio selection");
  EXPECT_FALSE(state.studio_selection.snapshot().has_value());
  EXPECT_EQ(state.cat_glass.name(), "cat glass");
  EXPECT_FALSE(state.cat_glass.snapshot().has_value());
}

TEST(DesktopState, SnapshotIsACopyTakenUnderTheLock) {
  desktop::State state;
  {
    // The inner block ends the guard's life before the snapshots below are taken.
    auto tank = desktop::tank_state_guard(state);
    tank->tuning["wave"] = 2.0;
    tank->revision += 1;
  }
  TankState copy = desktop::tank_state_snapshot(state);
  // Writes to the copy alone. The next snapshot must still show 2.0, which fails if the tuning map
  // were shared with the state.
  copy.tuning["wave"] = 0.5;
  EXPECT_EQ(desktop::tank_state_snapshot(state).tuning.at("wave"), 2.0);
  EXPECT_EQ(desktop::tank_state_snapshot(state).revision, 1u);
}

}  // namespace
