#pragma once
// The cloud configuration host tests and benchmarks make their clients
// with: a fixed clock and random source, so signatures and ids can be
// written down, the test's own HTTPS stack, and the credentials in the
// test's folder. A test changes only what it is about.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "cloud/cloud_config.hpp"
#include "cloud/credentials_file.hpp"
#include "platform/https.hpp"
#include "platform/stop_flag.hpp"

namespace test_support {

// The Unix time every request is stamped with.
inline constexpr std::int64_t kCloudClockSeconds = 1700000000;

// 00 01 02 ... for every draw.
inline bool counting_bytes(std::span<std::uint8_t> out) {
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(i);
  return true;
}

// "cloud.example" on 443 over `https`, version "0.1.2", the clock at
// kCloudClockSeconds, counting_bytes, a stop flag of its own and no
// snapshot key. With `credentials_folder` (created), the credentials file
// is in it, sealed as the program seals it.
inline cloud::CloudConfig cloud_config(std::shared_ptr<platform::Https> https,
                                       const std::filesystem::path& credentials_folder = {}) {
  cloud::CloudConfig config;
  config.host = "cloud.example";
  config.port = 443;
  config.version = "0.1.2";
  if (!credentials_folder.empty()) {
    std::filesystem::create_directories(credentials_folder);
    config.credentials_path = credentials_folder / cloud::kCredentialsFileName;
  }
  config.protection_entropy = cloud::credentials_entropy();
  config.clock = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(kCloudClockSeconds)); };
  config.random = counting_bytes;
  config.https = std::move(https);
  config.stop = std::make_shared<platform::StopFlag>();
  return config;
}

// `config` pointed at a server of the test's own on 127.0.0.1:`port`,
// trusting `ca_file` alone.
inline cloud::CloudConfig on_loopback(cloud::CloudConfig config, std::uint16_t port, std::string ca_file) {
  config.host = "127.0.0.1";
  config.port = port;
  config.ca_file = std::move(ca_file);
  return config;
}

}  // namespace test_support
