#pragma once
// The water tuning keys the renderer understands and their ranges.
#include <map>
#include <string>
#include <string_view>

namespace desktop {

struct TuningKey {
  bool known = false;
  double maximum = 0.0;  // the range is 0..maximum, both ends included
};

// Known only on an exact, case-sensitive match.
TuningKey water_tuning_key(std::string_view key);

// Keeps the entries whose key is known and whose value is finite and within
// the key's range; drops each other entry on its own.
std::map<std::string, double> load_water_tuning(const std::map<std::string, double>& entries);

}  // namespace desktop
