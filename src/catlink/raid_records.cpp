/*
 * Handles both directions of the raid exchange with the cat application. Incoming, a profile file
 * is read up to a size limit, parsed strictly, and only then judged by version, process id and
 * age. Outgoing, an away or back-home command is built as a plain value, turned into compact JSON
 * and written atomically. The bounded string readers check raid ids, names and reports, each with
 * its own way of counting length. Nothing is cached, so each profile request reads the file again.
 */
#include "catlink/raid_records.hpp"

#include <utility>

#include "base/json_record.hpp"
#include "base/strict_json.hpp"
#include "base/utf8.hpp"
#include "platform/files.hpp"

namespace catlink {
namespace {

using base::Json;

// Must match the indexes 0 to 5 used in parse_cat_profile, the optional accessories included.
constexpr std::size_t kProfileFields = 6;

base::Result<std::vector<std::string>> read_strings(const Json& value) {
  return base::read_list<std::string>(value, base::read_string);
}

// The first test keeps the unsigned subtraction from wrapping on a future time. At now_ms 10000,
// times 5000 to 10000 pass while 4999 and 10001 do not.
bool fresh(std::uint64_t ts, std::uint64_t now_ms) { return ts <= now_ms && now_ms - ts <= kCatProfileFreshMs; }

// A string of at most `max` in the count `measure` gives.
template <class Measure>
base::Result<std::string> read_bounded(const Json& value, std::size_t max, const char* unit, Measure&& measure) {
  using Out = base::Result<std::string>;
  auto text = base::read_string(value);
  if (!text) return text;
  // A cheap refusal before decoding: a UTF-8 character takes at most 4 bytes, so with a `max` of
  // 64 a text of 257 bytes cannot fit.
  if (text->size() > 4 * max) return Out::failure("longer than " + std::to_string(max) + " " + unit);
  const std::optional<std::u32string> points = base::decode_utf8(*text);
  if (!points) return Out::failure("not UTF-8 text");
  // The exact count. A report of 4097 bytes passes the rough test above and is refused here.
  if (measure(*text, *points) > max) return Out::failure("longer than " + std::to_string(max) + " " + unit);
  return text;
}

// Code points above 0xFFFF take a surrogate pair in UTF-16, so 64 emoji of one such point each
// already fill a raid id's 128 units.
std::size_t utf16_units(const std::string&, const std::u32string& points) {
  std::size_t units = 0;
  for (char32_t point : points) units += point > 0xFFFF ? 2 : 1;
  return units;
}

// What a refused write should say when a link is in its way: the record's
// own name taken by a link (never written through), or the nearest part of
// its path that is there being a link that leads nowhere. The system's
// words for these ("File exists", "Too many levels of symbolic links") do
// not say which name is wrong.
std::optional<std::string> link_in_the_way(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  for (fs::path part = file; !part.empty(); part = part.parent_path()) {
    std::error_code error;
    // Looks at the name itself without following it, so a link to a missing target still counts as
    // being there.
    const fs::file_status status = fs::symlink_status(part, error);
    if (error || status.type() == fs::file_type::not_found) {
      // The parent of a root is the root itself; without this stop the loop would never end.
      if (part == part.parent_path()) break;
      continue;
    }
    if (!fs::is_symlink(status)) return std::nullopt;
    // This lookup does follow the link. If it fails with an error, the link is not called
    // dangling.
    const bool dangling = !fs::exists(part, error) && !error;
    if (part == file)
      return file.string() + " is a symbolic link" + (dangling ? " to a missing target" : "") +
             "; the record is never written through a link";
    if (dangling) return part.string() + " is a symbolic link to a missing target";
    // A link higher up that leads somewhere does not explain the failure, so the caller keeps the
    // system's words.
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

base::Result<std::string> read_raid_id(const Json& value) {
  return read_bounded(value, kRaidIdMaxUnits, "characters", utf16_units);
}

base::Result<std::string> read_raid_name(const Json& value) {
  // Counts code points, so an emoji of one code point is one character here but two units in a
  // raid id.
  return read_bounded(value, kRaidNameMaxChars, "characters",
                      [](const std::string&, const std::u32string& points) { return points.size(); });
}

base::Result<std::string> read_raid_report(const Json& value) {
  return read_bounded(value, kRaidReportMaxBytes, "bytes",
                      [](const std::string& text, const std::u32string&) { return text.size(); });
}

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
  // When this yields nothing, the profile keeps its empty list.
  if (auto accessories = r.optional<std::vector<std::string>>(5, "accessories", read_strings))
    profile.accessories = std::move(*accessories);
  return base::finish_record(r, profile);
}

std::optional<CatProfileSnapshot> live_cat_profile(const std::filesystem::path& folder, std::uint64_t now_ms) {
  auto text = platform::read_file_limited(folder / kCatProfileFile, kCatProfileMaxBytes);
  // The read can fail, or succeed without holding any text; both mean no profile.
  if (!text || !text.value()) return std::nullopt;
  auto profile = parse_cat_profile(**text);
  if (!profile) return std::nullopt;
  const CatProfileSnapshot& p = profile.value();
  // The version is judged here and not in the parser, so parse_cat_profile alone accepts a record
  // with another `v`.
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

// Start and end are the same moment and the raid fields are empty, so nothing of the finished raid
// remains but its report.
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
  base::Status written = platform::create_directories(file.parent_path());
  // The write is tried only when the folder is there; a failure of either step reaches the same
  // error handling below.
  if (written)
    written = platform::write_file_atomically(file, cat_away_json(command), platform::LinkPolicy::never_follow);
  // The path is examined only after a failure, and the system's error stands when no link explains
  // it.
  if (!written) return base::Status::failure(link_in_the_way(file).value_or(written.error()));
  return written;
}

}  // namespace catlink
