#pragma once
// "tank-prefs.json": the four tank fields kept between runs.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"
#include "desktop/tank_state.hpp"

namespace desktop {

inline constexpr std::string_view kTankPrefsFileName = "tank-prefs.json";

struct TankPrefs {
  PowerMode power_mode = PowerMode::auto_;
  std::string light_mode;
  bool centered = false;
  // As read: every numeric entry, unchecked (load_water_tuning checks).
  std::map<std::string, double> tuning;
};

TankPrefs tank_prefs_from_state(const TankState& state);

// Keys "power_mode", "light_mode", "centered", "tuning" in this order.
base::Json tank_prefs_json(const TankPrefs& prefs);

// Reads the object form or the four-element array form (power mode, light
// mode, centred, tuning). A missing "power_mode" is `auto`; a null or
// unknown one, a missing or mistyped required field, a duplicated key,
// trailing data or anything that is not JSON refuses the whole file.
// Unknown keys are skipped; a tuning entry whose value is not a number is
// dropped on its own, like any other bad tuning entry.
base::Result<TankPrefs> parse_tank_prefs(std::string_view text);

// Puts stored preferences into the record: the light mode only when it is
// one of the four scenes, the centred flag, the power mode and the tuning
// entries that pass the tuning check. The revision is not touched.
void apply_tank_prefs(const TankPrefs& prefs, TankState& state);

// The start-up reading of folder/"tank-prefs.json". A missing, unreadable
// or malformed file changes nothing and is not reported; nothing is written
// back. Returns whether the file was applied.
bool apply_tank_prefs_file(const std::filesystem::path& folder, TankState& state);

// Writes the persisted fields of `state` to folder/"tank-prefs.json" through
// a temporary file in the same folder, so the previous file survives a
// failed save whole.
base::Status save_tank_prefs(const std::filesystem::path& folder, const TankState& state);

}  // namespace desktop
