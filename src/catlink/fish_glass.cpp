/*
 * Turns the page's report into the record the cat application reads, and replaces the file with
 * it. A report goes through read_report, next_peck_sequence and report_glass; the caller then sets
 * the time and process id, and write_fish_glass stores the text of glass_json. The peck cache is
 * shared by reports and detached writes, so its lock has to be held from choosing the sequence
 * until the write ends, or an older, lower count could land last. While the cache is empty, the
 * count comes from the existing file.
 */
#include "catlink/fish_glass.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>

#include "base/json_record.hpp"
#include "base/strict_json.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"

namespace catlink {
namespace {

using base::Json;

// Both name tables are indexed by enum value, so their order must match the order of the
// enumerators in the header.
constexpr std::array<std::string_view, 4> kCatSides = {"left", "right", "bottom", "front-right"};
constexpr std::array<std::string_view, 4> kGlassStates = {"idle", "approach", "pecking", "fled"};
// The waits before each rename attempt.
constexpr std::array<std::chrono::milliseconds, 5> kRenameWaits = {
    std::chrono::milliseconds(0), std::chrono::milliseconds(2), std::chrono::milliseconds(5),
    std::chrono::milliseconds(10), std::chrono::milliseconds(15)};
// The member of peckSeq in the record's field-order array form.
constexpr std::size_t kPeckSeqIndex = 9;
// Counts every key glass_json can write, including those it may leave out; peckSeq is at index 9
// because glassRect keeps its place in the count.
constexpr std::size_t kGlassFields = 13;

// The position of the match becomes the enum value, so E must number its values from 0 in table
// order.
template <class E, std::size_t N>
std::optional<E> parse_name(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == name) return static_cast<E>(i);
  return std::nullopt;
}

// Wraps a name parser as a field reader for JsonRecord. A value that is not a string and a string
// with an unknown name end in the same failure message.
template <class E, class Parse>
auto enumeration(Parse parse, std::string_view expected) {
  return [parse, expected](const Json& value) -> base::Result<E> {
    if (value.is_string())
      if (auto parsed = parse(std::string_view(value.get_ref<const std::string&>()))) return *parsed;
    return base::Result<E>::failure("expected " + std::string(expected) + ", got " + base::describe_json(value));
  };
}

// A point the page could not project arrives as a pair with a null in it
// (JSON has no NaN). It reads as no point, so that one bad projection does
// not refuse the whole report and freeze the record the cat reads.
std::optional<Fractions> finite_fractions(const Json& object, std::string_view key) {
  const auto at = object.find(key);
  if (at == object.end() || !at->is_array() || at->size() != 2) return std::nullopt;
  const Json& x = (*at)[0];
  const Json& y = (*at)[1];
  if (!x.is_number() || !y.is_number()) return std::nullopt;
  const Fractions pair{x.get<double>(), y.get<double>()};
  if (!std::isfinite(pair.first) || !std::isfinite(pair.second)) return std::nullopt;
  return pair;
}

// Zero is a valid distance and is kept; a negative or non-numeric value reads as absent.
std::optional<double> finite_distance(const Json& object, std::string_view key) {
  const auto at = object.find(key);
  if (at == object.end() || !at->is_number()) return std::nullopt;
  const double d = at->get<double>();
  return std::isfinite(d) && d >= 0 ? std::optional<double>(d) : std::nullopt;
}

// For n = 100, a fraction of 0.5 gives pixel 50, and 1.0 rounds to 100 and is held at 99, the last
// one. An empty extent gives 0. std::clamp lets a NaN through, so it is caught before llround,
// whose result for it would be unspecified.
std::int32_t pixel_index(std::int32_t n, double f) {
  if (n <= 0) return 0;
  const double product = static_cast<double>(n) * std::clamp(f, 0.0, 1.0);
  if (std::isnan(product)) return 0;
  return static_cast<std::int32_t>(std::min(std::llround(product), static_cast<long long>(n) - 1));
}

// The sum is made in 64 bits, since a far-off rectangle plus a pixel offset could overflow 32; it
// then stops at the nearest limit.
std::int32_t offset_saturated(std::int32_t base, std::int32_t by) {
  const std::int64_t v = std::int64_t{base} + by;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// A negative span becomes 0, which pixel_index then maps to the rectangle's own edge.
std::int32_t span_saturated(std::int64_t span) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(span, 0, std::numeric_limits<std::int32_t>::max()));
}

// One counter for the whole process, so two writes within the same millisecond still get different
// temporary stems.
std::atomic<std::uint64_t>& write_counter() {
  static std::atomic<std::uint64_t> counter{0};
  return counter;
}

}  // namespace

std::optional<CatSide> parse_cat_side(std::string_view name) { return parse_name<CatSide>(kCatSides, name); }
std::string_view cat_side_name(CatSide side) { return kCatSides[static_cast<std::size_t>(side)]; }
std::optional<GlassState> parse_glass_state(std::string_view name) {
  return parse_name<GlassState>(kGlassStates, name);
}
std::string_view glass_state_name(GlassState state) { return kGlassStates[static_cast<std::size_t>(state)]; }

// Fields read through the JsonRecord can make the report fail in finish_record. The two points and
// the distance are read straight from the object instead, so a bad one is merely left empty.
base::Result<Report> read_report(const Json& value) {
  if (!value.is_object()) return base::Result<Report>::failure("expected an object, got " + base::describe_json(value));
  base::JsonRecord r = base::JsonRecord::of_object(value);
  Report report;
  report.cat_side = r.optional<CatSide>("catSide", enumeration<CatSide>(parse_cat_side, "a cat side"));
  r.required("state", enumeration<GlassState>(parse_glass_state, "a glass state"), report.state);
  r.required("peckCount", base::read_uint32, report.peck_count);
  r.required("peckSeq", base::read_uint64, report.peck_seq);
  report.glass = finite_fractions(value, "glass");
  report.glance = finite_fractions(value, "glance");
  report.nearest_b = finite_distance(value, "nearestB");
  return base::finish_record(r, std::move(report));
}

// An empty catSide or glass is written as null, while an empty glassRect, glance or nearestB
// leaves its key out.
std::string glass_json(const Glass& g) {
  Json out = Json::object();
  out["v"] = 1;
  out["ts"] = g.ts;
  out["pid"] = g.pid;
  out["attached"] = g.attached;
  out["tank"] = pixel_rect_json(g.tank);
  if (g.glass_rect) out["glassRect"] = pixel_rect_json(*g.glass_rect);
  out["catSide"] = g.cat_side ? Json(std::string(cat_side_name(*g.cat_side))) : Json(nullptr);
  out["state"] = std::string(glass_state_name(g.state));
  out["peckCount"] = g.peck_count;
  out["peckSeq"] = g.peck_seq;
  out["glass"] = g.glass ? point_json(*g.glass) : Json(nullptr);
  if (g.glance) out["glance"] = point_json(*g.glance);
  if (g.nearest_b) out["nearestB"] = *g.nearest_b;
  return base::compact_json(out);
}

PixelRect pixel_rect_of(const platform::ScreenRect& r) {
  return PixelRect{r.left, r.top, span_saturated(r.width()), span_saturated(r.height())};
}

std::optional<Point> glass_point(const PixelRect& rect, const Fractions& at) {
  if (!std::isfinite(at.first) || !std::isfinite(at.second)) return std::nullopt;
  return Point{offset_saturated(rect.x, pixel_index(rect.w, at.first)),
               offset_saturated(rect.y, pixel_index(rect.h, at.second))};
}

std::uint64_t read_fish_glass(const std::filesystem::path& folder) {
  auto text = platform::read_file_limited(folder / kFishGlassFile, kFishGlassMaxBytes);
  // Covers both a failed read and a read that yields no text.
  if (!text || !text.value()) return 0;
  auto json = base::parse_strict_json(**text);
  if (!json) return 0;
  auto opened = base::JsonRecord::open(*json, kGlassFields);
  if (!opened) return 0;
  auto seq = opened.value().required<std::uint64_t>(kPeckSeqIndex, "peckSeq", base::read_uint64);
  return seq.value_or(0);
}

base::Status write_fish_glass(const std::filesystem::path& folder, const Glass& glass) {
  return write_fish_glass(folder, glass, system_sync_rename_ops());
}

base::Status write_fish_glass(const std::filesystem::path& folder, const Glass& glass, const SyncRenameOps& ops) {
  if (auto made = platform::create_directories(folder); !made) return made;
  platform::AtomicWriteOptions options;
  options.links = platform::LinkPolicy::never_follow;
  // The process id, time and counter say whose temporary file it is; the
  // random part that follows keeps its name unguessable.
  options.temporary_stem = "fish-glass." + std::to_string(platform::current_process_id()) + "." +
                           std::to_string(platform::unix_time_ms()) + "." +
                           std::to_string(write_counter().fetch_add(1) + 1);
  // Set by the rename callback and read after the write, to tell a rename that ended with a
  // negative result from other failures.
  bool unrecorded = false;
  options.rename = [&](const std::filesystem::path& from, const std::filesystem::path& to) {
    int e = -1;
    for (const std::chrono::milliseconds wait : kRenameWaits) {
      if (wait.count() > 0) ops.sleep(wait);
      e = ops.rename(from, to);
      // The other program's open handle refuses the rename for a moment.
      if (!rename_refused_for_now(e)) break;
    }
    // Judges the last attempt only: a refusal that a later try overcame leaves no trace.
    unrecorded = e < 0;
    return e;
  };
  base::Status written = platform::write_file_atomically(folder / kFishGlassFile, glass_json(glass), options);
  if (!written && unrecorded) return base::Status::failure(kRenameFailed);
  return written;
}

// Must stay in step with the stem built in write_fish_glass. "fish-glass.412.1700000000000.3"
// passes; "fish-glass.412.17" lacks the third part and fails, and anything left after the third
// number fails too.
bool is_fish_glass_temporary_stem(std::string_view stem) {
  constexpr std::string_view kStem = "fish-glass";
  if (!stem.starts_with(kStem)) return false;
  stem.remove_prefix(kStem.size());
  for (int part = 0; part < 3; ++part) {
    if (stem.size() < 2 || stem.front() != '.') return false;
    stem.remove_prefix(1);
    std::size_t digits = 0;
    while (digits < stem.size() && stem[digits] >= '0' && stem[digits] <= '9') ++digits;
    if (digits == 0) return false;
    stem.remove_prefix(digits);
  }
  return stem.empty();
}

// With the cache at report 5 and written 105, a report of 8 adds 3 and gives 108. If the page then
// restarts and reports 2, all 2 count as new and give 110. The file is read only when the cache is
// empty: a file value of 100 and a first report of 4 give 104.
std::uint64_t next_peck_sequence(std::optional<CatGlassCache>& cache, std::uint64_t report_seq,
                                 const std::function<std::uint64_t()>& file_seq) {
  if (!cache) cache = CatGlassCache{0, file_seq()};
  const std::uint64_t delta = report_seq >= cache->last_report ? report_seq - cache->last_report : report_seq;
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  // Compares against the room left rather than adding first, so the count stops at the maximum
  // instead of wrapping to a small number.
  const std::uint64_t next = delta > max - cache->last_written ? max : cache->last_written + delta;
  *cache = CatGlassCache{report_seq, next};
  return next;
}

// Leaves ts and pid at 0 for the caller to fill in.
Glass report_glass(const Report& report, const PixelRect& tank, const std::optional<PixelRect>& glass_rect,
                   std::uint64_t peck_seq) {
  Glass glass;
  glass.attached = glass_rect.has_value();
  glass.tank = tank;
  glass.glass_rect = glass_rect;
  glass.peck_seq = peck_seq;
  if (glass.attached) glass.cat_side = report.cat_side;
  // Without a side, because the tank is detached or the report names none, the record stays idle
  // with no pecks and no points, yet keeps its peck sequence and rectangles.
  if (!glass.cat_side) return glass;
  glass.state = report.state;
  glass.peck_count = report.peck_count;
  if (report.glass) glass.glass = glass_point(tank, *report.glass);
  if (report.glance) glass.glance = glass_point(tank, *report.glance);
  // Tested again because a Report can be built without going through read_report.
  if (report.nearest_b && std::isfinite(*report.nearest_b) && *report.nearest_b >= 0)
    glass.nearest_b = report.nearest_b;
  return glass;
}

GlassSource system_glass_source() {
  return GlassSource{
      .now_ms = platform::unix_time_ms,
      .pid = static_cast<std::uint32_t>(platform::current_process_id()),
      .write = system_sync_rename_ops(),
  };
}

// Holds the cache lock through the write, so no report can raise the sequence between reading it
// and storing it.
base::Status write_detached_glass(const std::filesystem::path& folder, CatGlass& cat_glass, const PixelRect& tank,
                                  const GlassSource& source) {
  auto cache = cat_glass.lock();
  Glass glass;
  glass.ts = source.now_ms();
  glass.pid = source.pid;
  glass.tank = tank;
  // The file's value is used without filling the cache, so the next report still starts from the
  // file.
  glass.peck_seq = cache->has_value() ? (*cache)->last_written : read_fish_glass(folder);
  return write_fish_glass(folder, glass, source.write);
}

}  // namespace catlink
