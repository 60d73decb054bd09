/*
 * Turns the service's settings into a ready configuration. The origin and the snapshot key are
 * parsed first, so a bad one gives a reason and no half-filled configuration; the system's clock,
 * random source, HTTPS stack and proxy resolver are then put in.
 */
#include "cloud/cloud_config.hpp"

#include "base/base64.hpp"
#include "base/origin.hpp"
#include "base/sha256.hpp"
#include "platform/clock.hpp"
#include "platform/random_bytes.hpp"

namespace cloud {
namespace {

// The label's bytes are hashed into the sealing entropy: changing even one gives other entropy
// than existing credentials files were sealed with.
constexpr std::string_view kEntropyLabel = "Marevo cloud credentials, sealed for this user";

}  // namespace

base::Bytes32 credentials_entropy() { return base::sha256(base::as_bytes(kEntropyLabel)); }

base::Result<CloudConfig> make_cloud_config(std::string_view origin, std::string_view snapshot_key_base64,
                                            std::string ca_file, std::filesystem::path credentials_path,
                                            std::string version) {
  const std::optional<base::HttpsOrigin> parsed = base::parse_https_origin(origin);
  if (!parsed) return base::Result<CloudConfig>::failure("the cloud origin is not https://host[:port]");
  const auto key = base::base64_decode_exact<32>(snapshot_key_base64);
  if (!key) return base::Result<CloudConfig>::failure("the snapshot key is not 32 bytes of standard base64");
  CloudConfig config;
  config.host = std::string(parsed->host);
  config.port = parsed->port;
  config.version = std::move(version);
  config.snapshot_key = *key;
  config.credentials_path = std::move(credentials_path);
  config.protection_entropy = credentials_entropy();
  config.ca_file = std::move(ca_file);
  config.clock = platform::system_now;
  config.random = platform::fill_random_bytes;
  config.https = platform::make_system_https();
  config.proxies = platform::make_system_proxy_resolver();
  // Copies of the configuration share this flag, so raising it once reaches the requests made with
  // any of them.
  config.stop = std::make_shared<platform::StopFlag>();
  return config;
}

}  // namespace cloud
