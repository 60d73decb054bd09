#pragma once
// The cloud client's configuration as the run's settings make it.
#include <optional>

#include "app/settings.hpp"
#include "base/result.hpp"
#include "cloud/cloud_config.hpp"

namespace app {

// None when the settings name no cloud (no origin and key: no client, and
// no file is ever touched). Otherwise the configuration with the
// credentials file in the application's local data folder, or why it
// could not be made.
std::optional<base::Result<cloud::CloudConfig>> program_cloud_config(const Settings& settings);

}  // namespace app
