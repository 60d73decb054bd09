#pragma once
// "fish-glass.json": what the fish are doing at the mini tank's glass, for
// the cat application beside it. The tank page reports the fish (`Report`),
// this program writes the record (`Glass`) with screen positions and a peck
// count that keeps rising across restarts of either program.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/guarded.hpp"
#include "base/json.hpp"
#include "base/result.hpp"
#include "catlink/sync_folder.hpp"
#include "catlink/sync_records.hpp"
#include "catlink/sync_rename.hpp"
#include "platform/screen_rect.hpp"

namespace catlink {

// A longer fish-glass.json is not read.
inline constexpr std::size_t kFishGlassMaxBytes = 8192;
inline constexpr const char* kRenameFailed = "rename failed";

enum class CatSide : std::uint8_t { left, right, bottom, front_right };
enum class GlassState : std::uint8_t { idle, approach, pecking, fled };

std::optional<CatSide> parse_cat_side(std::string_view name);
std::string_view cat_side_name(CatSide side);
std::optional<GlassState> parse_glass_state(std::string_view name);
std::string_view glass_state_name(GlassState state);

// Fractions of the tank window, [x, y].
using Fractions = std::pair<double, double>;

// What the tank page reports about its fish at the glass.
struct Report {
  std::optional<CatSide> cat_side;
  GlassState state = GlassState::idle;
  std::uint32_t peck_count = 0;  // pecks of the current visit to the glass
  std::uint64_t peck_seq = 0;    // pecks since the page started
  std::optional<Fractions> glass;
  std::optional<Fractions> glance;
  std::optional<double> nearest_b;
};

// The report from the page's JSON object: catSide may be absent or null;
// glass and glance are points only as two finite numbers and nearestB only
// as a finite number of at least 0, anything else there reads as absent;
// unknown keys are ignored.
base::Result<Report> read_report(const base::Json& value);

// The record this program writes. Left-out keys are the empty optionals,
// except `glass`, which is written as null.
struct Glass {
  std::uint64_t ts = 0;  // Unix ms
  std::uint32_t pid = 0;
  bool attached = false;
  PixelRect tank;
  std::optional<PixelRect> glass_rect;
  std::optional<CatSide> cat_side;
  GlassState state = GlassState::idle;
  std::uint32_t peck_count = 0;
  std::uint64_t peck_seq = 0;
  std::optional<Point> glass;
  std::optional<Point> glance;
  std::optional<double> nearest_b;
};

// The record's file text: compact, the keys in file order, "v" 1 first.
std::string glass_json(const Glass& glass);

PixelRect pixel_rect_of(const platform::ScreenRect& rect);

// The pixel of `rect` at the fractions (each clamped to 0..1, never past
// the last row or column); none when a fraction is not finite.
std::optional<Point> glass_point(const PixelRect& rect, const Fractions& at);

// The peckSeq of the folder's fish-glass.json; 0 when there is none or it
// cannot be read (a torn file left by a crash, say).
std::uint64_t read_fish_glass(const std::filesystem::path& folder);

// How a write reaches the system; tests stand in for both.

// Replaces fish-glass.json (the folder made when missing) through a
// temporary file of its own. The cat application may hold the file open
// for a moment, which refuses the rename; it is tried five times over
// about 30 ms. On failure the temporary file is deleted.
base::Status write_fish_glass(const std::filesystem::path& folder, const Glass& glass);
base::Status write_fish_glass(const std::filesystem::path& folder, const Glass& glass, const SyncRenameOps& ops);

// Whether a temporary file's stem is one write_fish_glass gives its own:
// "fish-glass." and the process id, the time and the count, in digits.
bool is_fish_glass_temporary_stem(std::string_view stem);

// The peck sequences last seen: the page's (its count since it started)
// and the one last written to the file.
struct CatGlassCache {
  std::uint64_t last_report = 0;
  std::uint64_t last_written = 0;
};
// Empty until the first report or detached write of this process.
using CatGlass = base::Guarded<std::optional<CatGlassCache>>;

// The sequence to write for a report with `report_seq`, the cache brought
// up to date. An empty cache starts from `file_seq` (the file's value): the
// count goes on across restarts. A report below the last one means the
// page started counting again.
std::uint64_t next_peck_sequence(std::optional<CatGlassCache>& cache, std::uint64_t report_seq,
                                 const std::function<std::uint64_t()>& file_seq);

// The record for a report: `glass_rect` is present exactly while the mini
// tank is attached; without it nobody is at the glass. Points are pixels of
// `tank`.
Glass report_glass(const Report& report, const PixelRect& tank, const std::optional<PixelRect>& glass_rect,
                   std::uint64_t peck_seq);

// Where the record's time and process id come from; tests fix both.
struct GlassSource {
  std::function<std::uint64_t()> now_ms;
  std::uint32_t pid = 0;
  SyncRenameOps write;
};
GlassSource system_glass_source();

// The record for a tank that left the desktop, written under `cat_glass`:
// not attached, nobody at the glass, the last written peck sequence.
base::Status write_detached_glass(const std::filesystem::path& folder, CatGlass& cat_glass, const PixelRect& tank,
                                  const GlassSource& source);

}  // namespace catlink
