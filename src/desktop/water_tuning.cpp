/*
 * Checks water tuning values against a fixed table of keys and upper limits, one entry at a time.
 */
#include "desktop/water_tuning.hpp"

#include <array>
#include <cmath>
#include <utility>

namespace desktop {

namespace {

constexpr std::array<std::pair<std::string_view, double>, 5> kTuningKeys{{
    {"wave", 2.2},
    {"speed", 2.0},
    {"caustic", 4.0},
    {"reflection", 4.0},
    {"rays", 4.0},
}};

}  // namespace

TuningKey water_tuning_key(std::string_view key) {
  for (const auto& [name, maximum] : kTuningKeys) {
    if (name == key) return TuningKey{true, maximum};
  }
  // An unknown key gives known = false.
  return TuningKey{};
}

std::map<std::string, double> load_water_tuning(const std::map<std::string, double>& entries) {
  std::map<std::string, double> kept;
  for (const auto& [key, value] : entries) {
    const TuningKey limit = water_tuning_key(key);
    // NaN needs this test: both range comparisons below are false for it.
    if (!limit.known || !std::isfinite(value)) continue;
    // For "wave", 2.2 is kept and 2.3 dropped.
    if (value < 0.0 || value > limit.maximum) continue;
    kept.emplace(key, value == 0.0 ? 0.0 : value);  // −0 as 0
  }
  return kept;
}

}  // namespace desktop
