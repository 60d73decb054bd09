#include "updater/update_settings.hpp"

#include "base/short_text.hpp"
#include "cloud/cloud_config.hpp"

namespace updater {
namespace {

constexpr std::string_view kLoopbackPrefix = "https://127.0.0.1:";

bool loopback_https_origin(std::string_view text) {
  if (!text.starts_with(kLoopbackPrefix)) return false;
  const std::optional<cloud::CloudOrigin> origin = cloud::parse_cloud_origin(text);
  return origin && origin->host == "127.0.0.1" && text.size() > kLoopbackPrefix.size();
}

}  // namespace

UpdateSettingsChoice choose_update_settings(std::string_view build_origin, std::string_view build_key,
                                            std::string_view build_ca_file, const EnvironmentLookup& lookup) {
  if (!build_origin.empty() || !build_key.empty())
    return {{std::string(build_origin), std::string(build_key), std::string(build_ca_file), "", ""}, ""};
  // The origin and CA variables serve the pages and the cloud as well: only
  // the key says a test meant the updater.
  const std::optional<std::string> key = lookup(kTestUpdateKey);
  if (!key || key->empty()) return {};
  const std::optional<std::string> origin = lookup(kTestServiceOrigin);
  const std::optional<std::string> ca_file = lookup(kTestCaFile);
  const std::string names = std::string(kTestServiceOrigin) + ", " + kTestUpdateKey + " and " + kTestCaFile;
  auto refused = [&](const std::string& why) { return UpdateSettingsChoice{{}, names + " ignored: " + why}; };
  if (!origin || origin->empty() || !ca_file || ca_file->empty()) return refused("the three are used only together");
  if (!loopback_https_origin(*origin))
    return refused("\"" + base::quoted_value(*origin) + "\" is not https://127.0.0.1:<port>");
  if (!base::strict_base64_decode_exact<32>(*key)) return refused("the key is not 32 bytes in standard base64");
  if (!ca_file->starts_with('/')) return refused("\"" + base::quoted_value(*ca_file) + "\" is not an absolute path");
  return {{*origin, *key, *ca_file, "", ""}, ""};
}

std::optional<UpdateService> update_service(const UpdateSettings& settings) {
  if (settings.verifying_key.empty()) return std::nullopt;
  const std::optional<cloud::CloudOrigin> origin = cloud::parse_cloud_origin(settings.origin);
  if (!origin) return std::nullopt;
  return UpdateService{settings.origin.substr(std::string_view("https://").size()), std::string(origin->host),
                       origin->port};
}

}  // namespace updater
