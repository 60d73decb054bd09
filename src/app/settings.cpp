#include "app/settings.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "base/report.hpp"
#include "base/short_text.hpp"

namespace app {
namespace {

// The environment as one choice of the settings reads it: each variable
// once, so two rows naming one variable see the same value. Unset and
// empty are both "".
struct ReadOnce {
  const platform::EnvironmentLookup& lookup;
  std::map<std::string_view, std::string> seen;

  const std::string& operator()(std::string_view name) {
    auto it = seen.find(name);
    if (it == seen.end()) it = seen.emplace(name, lookup(std::string(name)).value_or("")).first;
    return it->second;
  }
};

// "" when a test variable's value has the row's form; otherwise why not,
// quoting the value when it is safe to.
std::string why_refused(const SettingRow& row, const std::string& value) {
  const std::string quoted = "\"" + base::quoted_value(value) + "\"";
  switch (row.kind) {
    case SettingKind::Text:
      return "";
    case SettingKind::Origin:
    case SettingKind::HttpsOrigin: {
      // A group's client speaks HTTPS only.
      const bool https_only = row.kind == SettingKind::HttpsOrigin || row.group != SettingGroup::Alone;
      if (https_only) return base::loopback_https_origin(value) ? "" : quoted + " is not https://127.0.0.1:<port>";
      return base::loopback_origin(value) ? "" : quoted + " is not http://127.0.0.1:<port> or https://127.0.0.1:<port>";
    }
    case SettingKind::Key:
      // The key is never quoted back.
      return base::base64_decode_exact<32>(value) ? "" : "the key is not 32 bytes in standard base64";
    case SettingKind::CaFile:
      return value.starts_with('/') ? "" : quoted + " is not an absolute path";
  }
  return "unknown kind";
}

void choose_alone(const SettingRow& row, ReadOnce& read, SettingsChoice& choice) {
  std::string& field = choice.settings.*row.field;
  field = std::string(row.build_value);
  if (!row.build_value.empty() || row.test_variable.empty()) return;
  const std::string& given = read(row.test_variable);
  if (given.empty()) return;
  const std::string why = why_refused(row, given);
  if (why.empty()) {
    field = given;
  } else {
    choice.refusals.push_back(std::string(row.test_variable) + " ignored: " + why);
  }
}

void choose_group(std::span<const SettingRow> rows, SettingGroup group, ReadOnce& read, SettingsChoice& choice) {
  std::vector<const SettingRow*> members;
  for (const SettingRow& row : rows) {
    if (row.group == group) members.push_back(&row);
  }
  bool build_set = false;
  for (const SettingRow* row : members) build_set |= row->kind != SettingKind::CaFile && !row->build_value.empty();
  if (build_set) {
    for (const SettingRow* row : members) choice.settings.*row->field = std::string(row->build_value);
    return;
  }
  std::vector<std::string> given;
  bool asked = false;
  bool whole = true;
  std::string names;
  for (std::size_t i = 0; i < members.size(); ++i) {
    given.push_back(read(members[i]->test_variable));
    asked |= !given.back().empty() && !shared_variable(rows, *members[i]);
    whole &= !given.back().empty();
    names += (i == 0 ? "" : i + 1 == members.size() ? " and " : ", ") + std::string(members[i]->test_variable);
  }
  if (!asked) return;
  auto refuse = [&](const std::string& why) { choice.refusals.push_back(names + " ignored: " + why); };
  if (!whole) return refuse("the three are used only together");
  for (std::size_t i = 0; i < members.size(); ++i) {
    const std::string why = why_refused(*members[i], given[i]);
    if (!why.empty()) return refuse(why);
  }
  for (std::size_t i = 0; i < members.size(); ++i) choice.settings.*members[i]->field = given[i];
}

}  // namespace

SettingsChoice choose_settings(std::span<const SettingRow> rows, const platform::EnvironmentLookup& lookup) {
  SettingsChoice choice;
  ReadOnce read{lookup, {}};
  std::vector<SettingGroup> done;  // each group at its first row
  for (const SettingRow& row : rows) {
    if (row.group == SettingGroup::Alone) {
      choose_alone(row, read, choice);
    } else if (std::find(done.begin(), done.end(), row.group) == done.end()) {
      done.push_back(row.group);
      choose_group(rows, row.group, read, choice);
    }
  }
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
  for (const SettingRow& row : kSettingRows) {
    if (!row.page_name.empty()) shown.push_back({std::string(row.page_name), settings.*row.field});
  }
  return shown;
}

std::vector<std::string> connect_origins(const Settings& settings) {
  std::vector<std::string> origins;
  for (const SettingRow& row : kSettingRows) {
    if (!row.page_name.empty() && row.kind == SettingKind::Origin && !(settings.*row.field).empty())
      origins.push_back(settings.*row.field);
  }
  return origins;
}

}  // namespace app
