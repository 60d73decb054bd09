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

#include "shell/context.hpp"

namespace app {

struct Settings {
  std::string version;
  std::string service_origin;  // "": no service; nothing is sent
  std::string site_origin;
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

struct SettingsChoice {
  Settings settings;
  std::vector<std::string> refusals;  // one line per ignored variable
};

// Every row of kSettingRows by its kind's rule.
SettingsChoice choose_settings(const EnvironmentLookup& lookup);

// The run's settings: made once, on first use, from the process
// environment, with each refusal on standard error ("Marevo: …").
const Settings& program_settings();

// What the pages see as `native.settings`, in table order.
std::vector<shell::PageSetting> page_settings(const Settings& settings);

// The origins the pages may connect to, in table order; unset ones left out.
std::vector<std::string> connect_origins(const Settings& settings);

}  // namespace app
