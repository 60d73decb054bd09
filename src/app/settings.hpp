#pragma once
// What the program knows of the maker's services, fixed for the run: the
// version it reports and the origins it may talk to. Every value is a
// CMake cache setting of the build; an origin the build left empty may be
// filled at run time by its MAREVO_TEST_ variable, with a loopback origin
// only, so that tests can point the program at a server of their own and a
// build with its origins set never looks at the environment. A value is
// one row of kSettingRows.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/base64_strict.hpp"
#include "cloud/cloud_config.hpp"
#include "shell/context.hpp"

namespace app {

struct Settings {
  std::string version;
  std::string service_origin;  // "": no service; nothing is sent
  std::string site_origin;
  // The cloud service: a client exists only with both of these.
  std::string cloud_origin{};        // "" or https://host[:port]
  std::string cloud_snapshot_key{};  // "" or 32 bytes in standard base64
  std::string ca_file{};             // a PEM file trusted alone; "": the system's bundle
  // The updater's group: it checks for updates only with an https origin
  // and a key.
  std::string update_origin{};
  std::string update_key{};      // "" or 32 bytes in standard base64
  std::string update_ca_file{};  // "": the system's bundle
};

enum class SettingKind {
  Text,    // the build's value as it is
  Origin,  // empty or an https origin without a path; listed in connect-src
};

struct SettingRow {
  std::string_view page_name;  // its key in the pages' `native.settings`
  SettingKind kind;
  std::string_view build_value;
  const char* test_variable;  // read only when build_value is empty; nullptr: none
  std::string Settings::*field;
};

inline constexpr std::array kSettingRows = {
    SettingRow{"version", SettingKind::Text, MAREVO_VERSION, nullptr, &Settings::version},
    SettingRow{"serviceOrigin", SettingKind::Origin, MAREVO_SERVICE_ORIGIN, "MAREVO_TEST_SERVICE_ORIGIN",
               &Settings::service_origin},
    SettingRow{"siteOrigin", SettingKind::Origin, MAREVO_SITE_ORIGIN, "MAREVO_TEST_SITE_ORIGIN",
               &Settings::site_origin},
};

// An origin fit for connect-src: empty (unset), or an https origin, or a
// loopback http one, with nothing after the host and port.
constexpr bool valid_connect_origin(std::string_view origin) {
  if (origin.empty()) return true;
  std::string_view rest;
  if (origin.starts_with("https://")) {
    rest = origin.substr(8);
  } else if (origin.starts_with("http://127.0.0.1") || origin.starts_with("http://localhost")) {
    rest = origin.substr(7);
  } else {
    return false;
  }
  if (rest.empty()) return false;
  for (char c : rest) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == ':' || c == '[' || c == ']';
    if (!ok) return false;
  }
  return true;
}

constexpr bool build_origins_valid() {
  for (const SettingRow& row : kSettingRows) {
    if (row.kind == SettingKind::Origin && !valid_connect_origin(row.build_value)) return false;
  }
  return true;
}
static_assert(build_origins_valid(),
              "each MAREVO_*_ORIGIN CMake setting must be empty or an https:// origin without a path");

// The cloud's three values are one group, kept out of the pages' settings
// and their policy: the pages reach the cloud only through the host.
inline constexpr std::string_view kBuildCloudOrigin = MAREVO_CLOUD_ORIGIN;
inline constexpr std::string_view kBuildCloudSnapshotKey = MAREVO_CLOUD_SNAPSHOT_KEY;
inline constexpr std::string_view kBuildCaFile = MAREVO_CA_FILE;
static_assert(kBuildCloudOrigin.empty() || cloud::parse_cloud_origin(kBuildCloudOrigin),
              "MAREVO_CLOUD_ORIGIN must be empty or https://host[:port] without a path");
static_assert(kBuildCloudSnapshotKey.empty() || base::strict_base64_decode_exact<32>(kBuildCloudSnapshotKey),
              "MAREVO_CLOUD_SNAPSHOT_KEY must be empty or 32 bytes in standard base64 (44 characters)");
static_assert(kBuildCloudOrigin.empty() == kBuildCloudSnapshotKey.empty(),
              "MAREVO_CLOUD_ORIGIN and MAREVO_CLOUD_SNAPSHOT_KEY are set together or not at all");
static_assert(kBuildCaFile.empty() || kBuildCaFile.starts_with('/'),
              "MAREVO_CA_FILE must be empty or an absolute path");

inline constexpr const char* kTestCloudOrigin = "MAREVO_TEST_CLOUD_ORIGIN";
inline constexpr const char* kTestCloudSnapshotKey = "MAREVO_TEST_CLOUD_SNAPSHOT_KEY";
inline constexpr const char* kTestCaFile = "MAREVO_TEST_CA_FILE";

// An environment variable's value; nullopt when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// http://127.0.0.1:<port> or https://127.0.0.1:<port>, the port 1-65535 in
// plain digits, nothing after it.
bool loopback_origin(std::string_view text);

struct OriginChoice {
  std::string value;
  std::string refusal;  // "" or why the variable's value was ignored, naming it
};

// The build's origin when it set one, and then the variable is not looked
// up at all; otherwise the variable's value when it is a loopback origin;
// otherwise empty.
OriginChoice choose_origin(std::string_view build_value, const char* test_variable, const EnvironmentLookup& lookup);

struct CloudChoice {
  std::string origin;
  std::string snapshot_key;
  std::string ca_file;
  std::string refusal;  // "" or the one line saying why the variables were ignored
};

// The build's three values when it set an origin or a key, and then no
// variable is looked up. Otherwise the three test variables together: an
// https://127.0.0.1:<port> origin, a key of the build's form and an
// absolute CA file path; any of them set without the others, or one not
// of its form, and all three are ignored with one refusal.
CloudChoice choose_cloud(std::string_view build_origin, std::string_view build_key, std::string_view build_ca_file,
                         const EnvironmentLookup& lookup);

struct SettingsChoice {
  Settings settings;
  std::vector<std::string> refusals;  // one line per ignored variable
};

// Every row of kSettingRows by its kind's rule, then the cloud's group,
// then the updater's.
SettingsChoice choose_settings(const EnvironmentLookup& lookup);

// The run's settings: made once, on first use, from the process
// environment, with each refusal on standard error ("Marevo: …").
const Settings& program_settings();

// What the pages see as `native.settings`, in table order.
std::vector<shell::PageSetting> page_settings(const Settings& settings);

// The origins the pages may connect to, in table order; unset ones left out.
std::vector<std::string> connect_origins(const Settings& settings);

}  // namespace app
