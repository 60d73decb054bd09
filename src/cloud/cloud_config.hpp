#pragma once
// What every cloud request is made with, fixed when the program starts:
// the service's host and port, the version it reports, the key its
// snapshots are signed with, where the credentials are kept and how they
// are sealed, the CA to trust, and the clock, random source, proxy
// resolver and HTTPS stack the requests use (injected by tests).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/crypto_bytes.hpp"
#include "base/result.hpp"
#include "platform/https.hpp"
#include "platform/stop_flag.hpp"
#include "platform/system_proxy.hpp"

namespace cloud {

// The system clock as it stands (before 1970 included).
using CloudClock = std::function<std::chrono::system_clock::time_point()>;
// Fills all of its argument; false when the generator failed.
using RandomSource = std::function<bool(std::span<std::uint8_t>)>;

struct CloudConfig {
  std::string host;
  std::uint16_t port = 443;
  std::string version;  // sent in "X-MR-Version"
  base::Bytes32 snapshot_key{};
  std::filesystem::path credentials_path;
  base::Bytes32 protection_entropy{};
  std::string ca_file;  // "": the system's bundle
  CloudClock clock;
  RandomSource random;
  std::shared_ptr<platform::Https> https;
  // Asked before each request which proxy the system uses for the service.
  // Null: straight to it.
  std::shared_ptr<platform::ProxyResolver> proxies;
  // Raised once the program stops: transfers still running give up.
  std::shared_ptr<platform::StopFlag> stop;
};

// The configuration of a service at `origin` whose snapshots are signed
// with the 32-byte key written in standard base64 (44 characters), with
// the system's clock, random source, proxy and HTTPS; the reason when either
// value is not of its form.
base::Result<CloudConfig> make_cloud_config(std::string_view origin, std::string_view snapshot_key_base64,
                                            std::string ca_file, std::filesystem::path credentials_path,
                                            std::string version);

// The 32 bytes the credentials are sealed with: the SHA-256 of a fixed
// label, so they are the same on every start.
base::Bytes32 credentials_entropy();

}  // namespace cloud
