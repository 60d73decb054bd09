/*
 * Turns the run's settings into an optional cloud configuration, passing on a failure to find the
 * data folder.
 */
#include "app/cloud_setup.hpp"

#include "app/app_context.hpp"
#include "cloud/credentials_file.hpp"
#include "platform/known_folders.hpp"

namespace app {

std::optional<base::Result<cloud::CloudConfig>> program_cloud_config(const Settings& settings) {
  // One empty value is enough for none: an origin without a key returns here, before the folder
  // lookup.
  if (settings.cloud_origin.empty() || settings.cloud_snapshot_key.empty()) return std::nullopt;
  base::Result<std::filesystem::path> folder = platform::app_local_data_dir(kAppIdentifier);
  if (!folder) return base::Result<cloud::CloudConfig>::failure(folder.error());
  return cloud::make_cloud_config(settings.cloud_origin, settings.cloud_snapshot_key, settings.ca_file,
                                  *folder / cloud::kCredentialsFileName, settings.version);
}

}  // namespace app
