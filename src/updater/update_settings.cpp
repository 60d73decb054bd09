/*
 * Yields the service to contact, or none when the key is empty or the origin does not parse as
 * https.
 */
#include "updater/update_settings.hpp"

#include "base/origin.hpp"

namespace updater {

std::optional<UpdateService> update_service(const UpdateSettings& settings) {
  if (settings.verifying_key.empty()) return std::nullopt;
  const std::optional<base::HttpsOrigin> origin = base::parse_https_origin(settings.origin);
  if (!origin) return std::nullopt;
  // Drops the eight characters of the scheme, leaving host and port as written.
  return UpdateService{settings.origin.substr(std::string_view("https://").size()), std::string(origin->host),
                       origin->port};
}

}  // namespace updater
