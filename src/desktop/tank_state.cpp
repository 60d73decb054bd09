/*
 * Translates the tank's enumerations to and from their names and lays the whole record out as
 * JSON. Reading goes through one table lookup shared by three enumerations, writing through a
 * switch for each, so the two directions are separate lists that must agree: a name that is
 * written has to stand in its table to be read back. The functions work on their arguments alone
 * and keep no state.
 */
#include "desktop/tank_state.hpp"

#include <algorithm>
#include <utility>

namespace desktop {

namespace {

template <class Enum, std::size_t N>
std::optional<Enum> find_name(const std::array<std::pair<std::string_view, Enum>, N>& table, std::string_view name) {
  // The first equal entry wins and the match is exact, so "Mini" or an empty name gives no value.
  for (const auto& [text, value] : table) {
    if (text == name) return value;
  }
  return std::nullopt;
}

// Several names share a tier, and writing gives back only the main one: "giant" is read as
// wallpaper and written as "wallpaper".
constexpr std::array<std::pair<std::string_view, TankTier>, 8> kTierNames{{
    {"mini", TankTier::mini},
    {"half", TankTier::large},
    {"large", TankTier::large},
    {"pro", TankTier::large},
    {"giant", TankTier::wallpaper},
    {"ultra", TankTier::wallpaper},
    {"wallpaper", TankTier::wallpaper},
    {"wallpaper_giant", TankTier::wallpaper},
}};

constexpr std::array<std::pair<std::string_view, PowerMode>, 3> kPowerNames{{
    {"auto", PowerMode::auto_},
    {"limited", PowerMode::limited},
    {"off", PowerMode::off},
}};

constexpr std::array<std::pair<std::string_view, ViewMode>, 2> kViewNames{{
    {"orbit3d", ViewMode::orbit3d},
    {"immersive", ViewMode::immersive},
}};

}  // namespace

std::optional<TankTier> parse_tank_tier(std::string_view name) { return find_name(kTierNames, name); }
std::optional<PowerMode> parse_power_mode(std::string_view name) { return find_name(kPowerNames, name); }
std::optional<ViewMode> parse_view_mode(std::string_view name) { return find_name(kViewNames, name); }

std::string_view tank_tier_name(TankTier tier) {
  switch (tier) {
    case TankTier::mini:
      return "mini";
    case TankTier::large:
      return "large";
    case TankTier::wallpaper:
      return "wallpaper";
  }
  return "mini";
}

// Saved preferences hold these names too; one that kPowerNames lacks would make the whole stored
// file refused.
std::string_view power_mode_name(PowerMode mode) {
  switch (mode) {
    case PowerMode::auto_:
      return "auto";
    case PowerMode::limited:
      return "limited";
    case PowerMode::off:
      return "off";
  }
  // Reached only by a value outside the enumerators; it matches TankState's default.
  return "auto";
}

std::string_view coverage_name(Coverage coverage) {
  switch (coverage) {
    case Coverage::windowed:
      return "windowed";
    case Coverage::fullscreen:
      return "fullscreen";
    case Coverage::workarea:
      return "workarea";
    case Coverage::desktop:
      return "desktop";
  }
  return "windowed";
}

std::string_view view_mode_name(ViewMode mode) {
  switch (mode) {
    case ViewMode::orbit3d:
      return "orbit3d";
    case ViewMode::immersive:
      return "immersive";
  }
  return "orbit3d";
}

bool is_light_scene(std::string_view name) {
  return std::find(kLightScenes.begin(), kLightScenes.end(), name) != kLightScenes.end();
}

base::Json tank_state_json(const TankState& state) {
  // std::map orders std::string keys by unsigned byte value.
  base::Json tuning = base::Json::object();
  for (const auto& [key, value] : state.tuning) tuning[key] = value;

  base::Json json = base::Json::object();
  json["tier"] = tank_tier_name(state.tier);
  json["clickThrough"] = state.click_through;
  json["lightMode"] = state.light_mode;
  json["revision"] = state.revision;
  json["centered"] = state.centered;
  json["attached"] = state.attached;
  json["wallpaperBacking"] = state.wallpaper_backing;
  json["powerMode"] = power_mode_name(state.power_mode);
  json["coverage"] = coverage_name(state.coverage);
  json["viewMode"] = view_mode_name(state.view_mode);
  json["tuning"] = std::move(tuning);
  return json;
}

TankState clone_tank_state(const TankState& state) { return state; }

bool prefs_equal(const TankState& a, const TankState& b) {
  // These are the fields tank_prefs_from_state copies; one added there but not here could change
  // without being saved. Tuning values compare exactly, with no tolerance.
  return a.light_mode == b.light_mode && a.centered == b.centered && a.tuning == b.tuning &&
         a.power_mode == b.power_mode;
}

}  // namespace desktop
