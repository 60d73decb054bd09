#pragma once
// How the tank window is presented: the one record every tank command
// changes and every reader copies.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace desktop {

// The numeric value of each enumeration is its declaration order.
enum class TankTier : std::uint8_t { mini, large, wallpaper };
enum class PowerMode : std::uint8_t { auto_, limited, off };  // auto_: `auto` is a keyword
enum class Coverage : std::uint8_t { windowed, fullscreen, workarea, desktop };
enum class ViewMode : std::uint8_t { orbit3d, immersive };

// Names as read from commands and files; case-sensitive. The tier keeps the
// names of earlier releases as aliases.
std::optional<TankTier> parse_tank_tier(std::string_view name);
std::optional<PowerMode> parse_power_mode(std::string_view name);
std::optional<ViewMode> parse_view_mode(std::string_view name);

// Lower-case names, as written to the pages and to files. Coverage is only
// ever written.
std::string_view tank_tier_name(TankTier tier);
std::string_view power_mode_name(PowerMode mode);
std::string_view coverage_name(Coverage coverage);
std::string_view view_mode_name(ViewMode mode);

// In the order of the tray's light items.
inline constexpr std::array<std::string_view, 4> kLightScenes{"day", "sunset", "night", "off"};

// True only for an exact match with one of the four scenes.
bool is_light_scene(std::string_view name);

struct TankState {
  TankTier tier = TankTier::mini;
  bool click_through = false;
  std::string light_mode = "day";
  std::uint64_t revision = 0;  // raised by 1 on every change; never stored
  bool centered = false;       // docked at the work area's centre, else its right edge
  bool attached = false;       // pressed into the desktop layer
  bool wallpaper_backing = true;
  PowerMode power_mode = PowerMode::auto_;
  Coverage coverage = Coverage::windowed;
  ViewMode view_mode = ViewMode::orbit3d;
  std::map<std::string, double> tuning;  // missing keys: the renderer's defaults
};

// The record as the pages receive it, keys in their fixed order and the
// tuning keys sorted.
base::Json tank_state_json(const TankState& state);

TankState clone_tank_state(const TankState& state);

// Whether the persisted fields (light mode, centred, tuning, power mode)
// agree, so a command can skip a save that would change nothing.
bool prefs_equal(const TankState& a, const TankState& b);

}  // namespace desktop
