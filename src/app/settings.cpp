#include "app/settings.hpp"

#include "base/report.hpp"
#include "base/short_text.hpp"
#include "platform/known_folders.hpp"
#include "updater/update_settings.hpp"

namespace app {
namespace {

bool valid_port(std::string_view digits) {
  if (digits.empty() || digits.size() > 5 || digits[0] == '0') return false;
  unsigned port = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    port = port * 10 + static_cast<unsigned>(c - '0');
  }
  return port <= 65535;
}

}  // namespace

bool loopback_origin(std::string_view text) {
  for (std::string_view scheme : {"http://127.0.0.1:", "https://127.0.0.1:"}) {
    if (text.starts_with(scheme)) return valid_port(text.substr(scheme.size()));
  }
  return false;
}

OriginChoice choose_origin(std::string_view build_value, const char* test_variable, const EnvironmentLookup& lookup) {
  if (!build_value.empty() || test_variable == nullptr) return {std::string(build_value), ""};
  const std::optional<std::string> given = lookup(test_variable);
  if (!given || given->empty()) return {};
  if (loopback_origin(*given)) return {*given, ""};
  return {"", std::string(test_variable) + " ignored: \"" + base::quoted_value(*given) +
                  "\" is not http://127.0.0.1:<port> or https://127.0.0.1:<port>"};
}

CloudChoice choose_cloud(std::string_view build_origin, std::string_view build_key, std::string_view build_ca_file,
                         const EnvironmentLookup& lookup) {
  if (!build_origin.empty() || !build_key.empty())
    return {std::string(build_origin), std::string(build_key), std::string(build_ca_file), ""};
  const std::optional<std::string> origin = lookup(kTestCloudOrigin);
  const std::optional<std::string> key = lookup(kTestCloudSnapshotKey);
  const std::optional<std::string> ca_file = lookup(kTestCaFile);
  auto given = [](const std::optional<std::string>& v) { return v && !v->empty(); };
  // The CA file is shared with the updater's test group: alone it says
  // nothing about the cloud.
  if (!given(origin) && !given(key)) return {};
  const int count = given(origin) + given(key) + given(ca_file);
  const std::string names = std::string(kTestCloudOrigin) + ", " + kTestCloudSnapshotKey + " and " + kTestCaFile;
  auto refused = [&](const std::string& why) { return CloudChoice{"", "", "", names + " ignored: " + why}; };
  if (count < 3) return refused("the three are used only together");
  if (!origin->starts_with("https://") || !loopback_origin(*origin))
    return refused("\"" + base::quoted_value(*origin) + "\" is not https://127.0.0.1:<port>");
  if (!base::strict_base64_decode_exact<32>(*key)) return refused("the key is not 32 bytes in standard base64");
  if (!ca_file->starts_with('/')) return refused("\"" + base::quoted_value(*ca_file) + "\" is not an absolute path");
  return {*origin, *key, *ca_file, ""};
}

SettingsChoice choose_settings(const EnvironmentLookup& lookup) {
  SettingsChoice choice;
  for (const SettingRow& row : kSettingRows) {
    std::string& field = choice.settings.*row.field;
    if (row.kind == SettingKind::Text) {
      field = std::string(row.build_value);
      continue;
    }
    OriginChoice origin = choose_origin(row.build_value, row.test_variable, lookup);
    field = std::move(origin.value);
    if (!origin.refusal.empty()) choice.refusals.push_back(std::move(origin.refusal));
  }
  CloudChoice cloud = choose_cloud(kBuildCloudOrigin, kBuildCloudSnapshotKey, kBuildCaFile, lookup);
  choice.settings.cloud_origin = std::move(cloud.origin);
  choice.settings.cloud_snapshot_key = std::move(cloud.snapshot_key);
  choice.settings.ca_file = std::move(cloud.ca_file);
  if (!cloud.refusal.empty()) choice.refusals.push_back(std::move(cloud.refusal));
  updater::UpdateSettingsChoice update =
      updater::choose_update_settings(MAREVO_SERVICE_ORIGIN, updater::kBuildUpdateKey, kBuildCaFile, lookup);
  choice.settings.update_origin = std::move(update.settings.origin);
  choice.settings.update_key = std::move(update.settings.verifying_key);
  choice.settings.update_ca_file = std::move(update.settings.ca_file);
  if (!update.refusal.empty()) choice.refusals.push_back(std::move(update.refusal));
  return choice;
}

const Settings& program_settings() {
  static const Settings made = [] {
    SettingsChoice choice = choose_settings(platform::environment_variable);
    for (const std::string& refusal : choice.refusals) base::report_error(refusal);
    return std::move(choice.settings);
  }();
  return made;
}

std::vector<shell::PageSetting> page_settings(const Settings& settings) {
  std::vector<shell::PageSetting> shown;
  for (const SettingRow& row : kSettingRows) shown.push_back({std::string(row.page_name), settings.*row.field});
  return shown;
}

std::vector<std::string> connect_origins(const Settings& settings) {
  std::vector<std::string> origins;
  for (const SettingRow& row : kSettingRows) {
    if (row.kind == SettingKind::Origin && !(settings.*row.field).empty()) origins.push_back(settings.*row.field);
  }
  return origins;
}

}  // namespace app
