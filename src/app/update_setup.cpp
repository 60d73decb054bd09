/*
 * Builds the updater's settings from the program's, adding the application identifier; the values
 * are matched to their fields by position.
 */
#include "app/update_setup.hpp"

#include "app/app_context.hpp"

namespace app {

updater::UpdateSettings program_update_settings(const Settings& settings) {
  return {settings.update_origin, settings.update_key, settings.update_ca_file, std::string(kAppIdentifier),
          settings.version};
}

updater::UpdateSettings program_update_settings() { return program_update_settings(program_settings()); }

}  // namespace app
