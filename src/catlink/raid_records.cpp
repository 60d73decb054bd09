#include "catlink/raid_records.hpp"

#include <utility>

#include "base/json_record.hpp"
#include "base/strict_json.hpp"
#include "platform/files.hpp"

namespace catlink {
namespace {

using base::Json;

constexpr std::size_t kProfileFields = 6;

base::Result<std::vector<std::string>> read_strings(const Json& value) {
  return base::read_list<std::string>(value, base::read_string);
}

bool fresh(std::uint64_t ts, std::uint64_t now_ms) { return ts <= now_ms && now_ms - ts <= kCatProfileFreshMs; }

}  // namespace

base::Result<CatProfileSnapshot> parse_cat_profile(std::string_view text) {
  using Out = base::Result<CatProfileSnapshot>;
  std::string reason;
  auto json = base::parse_strict_json(text, &reason);
  if (!json) return Out::failure(reason);
  auto opened = base::JsonRecord::open(*json, kProfileFields);
  if (!opened) return Out::failure(opened.error());
  base::JsonRecord& r = opened.value();
  CatProfileSnapshot profile;
  r.required(0, "v", base::read_uint8, profile.v);
  r.required(1, "ts", base::read_uint64, profile.ts);
  r.required(2, "pid", base::read_uint32, profile.pid);
  r.required(3, "name", base::read_string, profile.name);
  r.required(4, "skinId", base::read_string, profile.skin_id);
  if (auto accessories = r.optional<std::vector<std::string>>(5, "accessories", read_strings))
    profile.accessories = std::move(*accessories);
  return base::finish_record(r, profile);
}

std::optional<CatProfileSnapshot> live_cat_profile(const std::filesystem::path& folder, std::uint64_t now_ms) {
  auto text = platform::read_file_limited(folder / kCatProfileFile, kCatProfileMaxBytes);
  if (!text || !text.value()) return std::nullopt;
  auto profile = parse_cat_profile(**text);
  if (!profile) return std::nullopt;
  const CatProfileSnapshot& p = profile.value();
  if (p.v != 1 || p.pid == 0 || !fresh(p.ts, now_ms)) return std::nullopt;
  return p;
}

Json cat_profile_json(const CatProfileSnapshot& p) {
  Json out = Json::object();
  out["v"] = p.v;
  out["ts"] = p.ts;
  out["pid"] = p.pid;
  out["name"] = p.name;
  out["skinId"] = p.skin_id;
  out["accessories"] = p.accessories;
  return out;
}

CatAwayCommand cat_away_on_raid(std::string raid_id, std::string target_name, std::uint64_t started_at,
                                std::uint64_t ends_at) {
  return CatAwayCommand{.v = 1,
                        .active = true,
                        .raid_id = std::move(raid_id),
                        .target_name = std::move(target_name),
                        .started_at = started_at,
                        .ends_at = ends_at,
                        .last_report = std::nullopt};
}

CatAwayCommand cat_back_home(std::uint64_t now_ms, std::optional<std::string> report) {
  return CatAwayCommand{.v = 1,
                        .active = false,
                        .raid_id = "",
                        .target_name = "",
                        .started_at = now_ms,
                        .ends_at = now_ms,
                        .last_report = std::move(report)};
}

std::string cat_away_json(const CatAwayCommand& c) {
  Json out = Json::object();
  out["v"] = c.v;
  out["active"] = c.active;
  out["raidId"] = c.raid_id;
  out["targetName"] = c.target_name;
  out["startedAt"] = c.started_at;
  out["endsAt"] = c.ends_at;
  if (c.last_report) out["lastReport"] = *c.last_report;
  return base::compact_json(out);
}

base::Status write_cat_away(const std::filesystem::path& file, const CatAwayCommand& command) {
  if (auto made = platform::create_directories(file.parent_path()); !made) return made;
  return platform::write_file_atomically(file, cat_away_json(command), platform::LinkPolicy::never_follow);
}

}  // namespace catlink
