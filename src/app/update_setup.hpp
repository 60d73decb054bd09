#pragma once
// The updater's settings as the run's settings make them.
#include "app/settings.hpp"
#include "updater/update_settings.hpp"

namespace app {

updater::UpdateSettings program_update_settings(const Settings& settings);
// The same with the run's settings.
updater::UpdateSettings program_update_settings();

}  // namespace app
