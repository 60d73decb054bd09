#pragma once
// What the program knows of the maker's services, fixed for the run: the
// version it reports, the origins the pages may talk to, and the cloud's and
// the updater's groups (an origin, a key and the CA file each). Every value
// is one row of kSettingRows, whose build value is a CMake cache setting
// checked here at compile time. A value the build left empty may be filled
// at run time by its MAREVO_TEST_ variable, with a loopback origin only, so
// that tests can point the program at a server of their own and a build with
// its values set never looks at the environment.
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/base64.hpp"
#include "base/origin.hpp"
#include "platform/known_folders.hpp"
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

// The form of a row's value; an empty value is always allowed and means unset.
enum class SettingKind {
  Text,         // the build's value as it is
  Origin,       // an https origin of a plain host and port, or a loopback one
  HttpsOrigin,  // an https origin of a plain host and port
  Key,          // 32 bytes in standard base64 (44 characters)
  CaFile,       // an absolute path
};

// How a row's value is chosen.
//  - Alone: the build's value when it set one; otherwise the test variable's
//    when it is a loopback origin of either scheme.
//  - A group is the build's when the build set any of its values but the CA
//    file, which the groups share. Otherwise its test variables count only
//    when one of its own (a variable no other row reads) is given; then all
//    of them must be, each of its kind and the origin
//    https://127.0.0.1:<port> (the group's client speaks HTTPS only), or the
//    whole group is ignored with one refusal.
enum class SettingGroup { Alone, Cloud, Updater };

struct SettingRow {
  std::string_view page_name;  // its key in the pages' `native.settings`; "": kept from the pages
  SettingGroup group;
  SettingKind kind;
  std::string_view build_value;
  std::string_view test_variable;  // "": none
  std::string Settings::*field;
};

// The variables two rows read: the pages' service is the updater's too, and
// one test CA serves both groups.
inline constexpr std::string_view kTestServiceOrigin = "MAREVO_TEST_SERVICE_ORIGIN";
inline constexpr std::string_view kTestCaFile = "MAREVO_TEST_CA_FILE";

// In the order the pages see them, and the environment is read.
inline constexpr std::array kSettingRows = {
    SettingRow{"version", SettingGroup::Alone, SettingKind::Text, MAREVO_VERSION, "", &Settings::version},
    SettingRow{"serviceOrigin", SettingGroup::Alone, SettingKind::Origin, MAREVO_SERVICE_ORIGIN, kTestServiceOrigin,
               &Settings::service_origin},
    SettingRow{"siteOrigin", SettingGroup::Alone, SettingKind::Origin, MAREVO_SITE_ORIGIN, "MAREVO_TEST_SITE_ORIGIN",
               &Settings::site_origin},
    SettingRow{"", SettingGroup::Cloud, SettingKind::HttpsOrigin, MAREVO_CLOUD_ORIGIN, "MAREVO_TEST_CLOUD_ORIGIN",
               &Settings::cloud_origin},
    SettingRow{"", SettingGroup::Cloud, SettingKind::Key, MAREVO_CLOUD_SNAPSHOT_KEY, "MAREVO_TEST_CLOUD_SNAPSHOT_KEY",
               &Settings::cloud_snapshot_key},
    SettingRow{"", SettingGroup::Cloud, SettingKind::CaFile, MAREVO_CA_FILE, kTestCaFile, &Settings::ca_file},
    SettingRow{"", SettingGroup::Updater, SettingKind::Origin, MAREVO_SERVICE_ORIGIN, kTestServiceOrigin,
               &Settings::update_origin},
    SettingRow{"", SettingGroup::Updater, SettingKind::Key, MAREVO_UPDATE_KEY, "MAREVO_TEST_UPDATE_KEY",
               &Settings::update_key},
    SettingRow{"", SettingGroup::Updater, SettingKind::CaFile, MAREVO_CA_FILE, kTestCaFile, &Settings::update_ca_file},
};

// Whether a build value has its kind's form. The loopback origin is the
// strict one: "http://localhost:1" and "http://127.0.0.1.example.com:1"
// are neither loopback nor https, and are refused.
constexpr bool valid_build_value(SettingKind kind, std::string_view value) {
  if (value.empty()) return true;
  switch (kind) {
    case SettingKind::Text:
      return true;
    case SettingKind::Origin:
      return base::parse_https_origin(value).has_value() || base::loopback_origin(value);
    case SettingKind::HttpsOrigin:
      return base::parse_https_origin(value).has_value();
    case SettingKind::Key:
      return base::base64_decode_exact<32>(value).has_value();
    case SettingKind::CaFile:
      return value.starts_with('/');
  }
  return false;
}

// Whether another row of `rows` reads the same test variable as `row`.
constexpr bool shared_variable(std::span<const SettingRow> rows, const SettingRow& row) {
  if (row.test_variable.empty()) return false;
  for (const SettingRow& other : rows) {
    if (&other != &row && other.test_variable == row.test_variable) return true;
  }
  return false;
}

namespace settings_detail {

constexpr bool build_values_valid(SettingKind kind) {
  for (const SettingRow& row : kSettingRows) {
    if (row.kind == kind && !valid_build_value(kind, row.build_value)) return false;
  }
  return true;
}

// A group's own values (those no other row shares) are set together or not
// at all.
constexpr bool build_groups_whole() {
  for (SettingGroup group : {SettingGroup::Cloud, SettingGroup::Updater}) {
    std::size_t own = 0, set = 0;
    for (const SettingRow& row : kSettingRows) {
      if (row.group != group || shared_variable(kSettingRows, row)) continue;
      ++own;
      set += row.build_value.empty() ? 0 : 1;
    }
    if (set != 0 && set != own) return false;
  }
  return true;
}

constexpr std::size_t group_size(SettingGroup group) {
  std::size_t size = 0;
  for (const SettingRow& row : kSettingRows) size += row.group == group ? 1 : 0;
  return size;
}

}  // namespace settings_detail

static_assert(settings_detail::build_values_valid(SettingKind::Origin),
              "MAREVO_SERVICE_ORIGIN and MAREVO_SITE_ORIGIN must each be empty, https://host[:port] or "
              "http(s)://127.0.0.1:<port>, without a path");
static_assert(settings_detail::build_values_valid(SettingKind::HttpsOrigin),
              "MAREVO_CLOUD_ORIGIN must be empty or https://host[:port] without a path");
static_assert(settings_detail::build_values_valid(SettingKind::Key),
              "MAREVO_CLOUD_SNAPSHOT_KEY and MAREVO_UPDATE_KEY must each be empty or 32 bytes in standard base64 "
              "(44 characters)");
static_assert(settings_detail::build_values_valid(SettingKind::CaFile),
              "MAREVO_CA_FILE must be empty or an absolute path");
static_assert(settings_detail::build_groups_whole(),
              "MAREVO_CLOUD_ORIGIN and MAREVO_CLOUD_SNAPSHOT_KEY are set together or not at all");
// A group's refusal says "the three".
static_assert(settings_detail::group_size(SettingGroup::Cloud) == 3 &&
              settings_detail::group_size(SettingGroup::Updater) == 3);

struct SettingsChoice {
  Settings settings;
  std::vector<std::string> refusals;  // one line per ignored variable or group
};

// Every row of `rows` by its group's rule, in order; each variable is asked
// for at most once however many rows read it, and unset and empty are the
// same. Tests give a table of their own build values.
SettingsChoice choose_settings(std::span<const SettingRow> rows, const platform::EnvironmentLookup& lookup);
inline SettingsChoice choose_settings(const platform::EnvironmentLookup& lookup) {
  return choose_settings(kSettingRows, lookup);
}

// The run's settings: made once, on first use, from the process
// environment, with each refusal on standard error ("Marevo: …").
const Settings& program_settings();

// What the pages see as `native.settings`, in table order.
std::vector<shell::PageSetting> page_settings(const Settings& settings);

// The origins the pages may connect to, in table order; unset ones left out.
std::vector<std::string> connect_origins(const Settings& settings);

}  // namespace app
