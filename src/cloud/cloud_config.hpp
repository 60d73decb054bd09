#pragma once
// What every cloud request is made with, fixed when the program starts:
// the service's host and port, the version it reports, the key its
// snapshots are signed with, where the credentials are kept and how they
// are sealed, the CA to trust, and the clock, random source and HTTPS
// stack the requests use (injected by tests).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/crypto_bytes.hpp"
#include "base/result.hpp"
#include "platform/https.hpp"
#include "platform/stop_flag.hpp"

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
  // Raised once the program stops: transfers still running give up.
  std::shared_ptr<platform::StopFlag> stop;
};

struct CloudOrigin {
  std::string_view host;
  std::uint16_t port = 443;
};

// "https://" and a host (letters, digits, "." and "-", starting and ending
// with a letter or digit), then optionally ":" and a port 1-65535 in plain
// digits, and nothing else; none for any other text. Runs at compile time
// too, so a build's origin is checked before the program exists.
constexpr std::optional<CloudOrigin> parse_cloud_origin(std::string_view text) {
  constexpr std::string_view scheme = "https://";
  if (!text.starts_with(scheme)) return std::nullopt;
  std::string_view rest = text.substr(scheme.size());
  const std::size_t colon = rest.find(':');
  const std::string_view host = rest.substr(0, colon);
  if (host.empty() || host.size() > 253) return std::nullopt;
  auto alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
  for (char c : host) {
    if (!alnum(c) && c != '.' && c != '-') return std::nullopt;
  }
  if (!alnum(host.front()) || !alnum(host.back())) return std::nullopt;
  CloudOrigin origin{host, 443};
  if (colon == std::string_view::npos) return origin;
  const std::string_view digits = rest.substr(colon + 1);
  if (digits.empty() || digits.size() > 5 || digits.front() == '0') return std::nullopt;
  unsigned port = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + static_cast<unsigned>(c - '0');
  }
  if (port > 65535) return std::nullopt;
  origin.port = static_cast<std::uint16_t>(port);
  return origin;
}

// The configuration of a service at `origin` whose snapshots are signed
// with the 32-byte key written in standard base64 (44 characters), with
// the system's clock, random source and HTTPS; the reason when either
// value is not of its form.
base::Result<CloudConfig> make_cloud_config(std::string_view origin, std::string_view snapshot_key_base64,
                                            std::string ca_file, std::filesystem::path credentials_path,
                                            std::string version);

// The 32 bytes the credentials are sealed with: the SHA-256 of a fixed
// label, so they are the same on every start.
base::Bytes32 credentials_entropy();

}  // namespace cloud
