#pragma once
// What a finished check hands the UI thread to install.
#include <cstdint>

#include "updater/staged_update.hpp"

namespace updater {

struct InstallTask {
  StagedUpdate update;
  std::uint32_t idle_threshold_ms = 0;
  bool manual = false;
  std::uint8_t language = 0;  // of the host texts, taken when the check began
};

}  // namespace updater
