#pragma once
// Where the updater looks and whom it trusts, fixed for the run: the
// service origin, the verifying key of the releases and the CA file, one
// group of the program's settings (app/settings.hpp chooses them, from the
// build or, in a build that left them empty, from a test's variables).
#include <cstdint>
#include <optional>
#include <string>

namespace updater {

struct UpdateSettings {
  std::string origin;         // "" or the service origin as the build or test gave it
  std::string verifying_key;  // "" or 44 characters of standard base64
  std::string ca_file;        // a PEM file trusted alone; "": the system's bundle
  std::string app_id;         // compared with a release's appId
  std::string version;        // the running version, "0.1.2"
  bool operator==(const UpdateSettings&) const = default;
};

// The service the settings name: "https://" + host[:port] with a key.
struct UpdateService {
  std::string authority;  // host[:port] exactly as the origin wrote it
  std::string host;
  std::uint16_t port = 443;
};

// None without a key, or without an https origin of a plain host and port
// (an http origin has no updater).
std::optional<UpdateService> update_service(const UpdateSettings& settings);

}  // namespace updater
