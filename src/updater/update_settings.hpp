#pragma once
// Where the updater looks and whom it trusts, fixed for the run: the
// service origin, the verifying key of the releases and the CA file, one
// group read together. A build that set its origin or its key never looks
// at the environment; one that left both empty may be pointed at a test
// server on 127.0.0.1 by the three MAREVO_TEST_ variables given together.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/base64_strict.hpp"

namespace updater {

inline constexpr std::string_view kBuildUpdateKey = MAREVO_UPDATE_KEY;
static_assert(kBuildUpdateKey.empty() || base::strict_base64_decode_exact<32>(kBuildUpdateKey),
              "MAREVO_UPDATE_KEY must be empty or 32 bytes in standard base64 (44 characters)");

inline constexpr const char* kTestServiceOrigin = "MAREVO_TEST_SERVICE_ORIGIN";
inline constexpr const char* kTestUpdateKey = "MAREVO_TEST_UPDATE_KEY";
inline constexpr const char* kTestCaFile = "MAREVO_TEST_CA_FILE";

// An environment variable's value; nullopt when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

struct UpdateSettings {
  std::string origin;         // "" or the service origin as the build or test gave it
  std::string verifying_key;  // "" or 44 characters of standard base64
  std::string ca_file;        // a PEM file trusted alone; "": the system's bundle
  std::string app_id;         // compared with a release's appId
  std::string version;        // the running version, "0.1.2"
  bool operator==(const UpdateSettings&) const = default;
};

struct UpdateSettingsChoice {
  UpdateSettings settings;  // app_id and version left empty: not the environment's
  std::string refusal;      // "" or the one line saying why the variables were ignored
};

// The build's values when it set an origin or a key; no variable is read
// then. Otherwise the test variables, only when the test key is given, and
// only all three together with an https://127.0.0.1:<port> origin, a key of
// the build's form and an absolute CA path; else none, with one refusal.
UpdateSettingsChoice choose_update_settings(std::string_view build_origin, std::string_view build_key,
                                            std::string_view build_ca_file, const EnvironmentLookup& lookup);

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
