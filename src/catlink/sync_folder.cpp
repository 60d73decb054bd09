/*
 * Locates the shared sync folder and reads the cat application's window record from it. The file's
 * text becomes a CatWindow first, and two separate judgements build on that. cat_window_live asks
 * whether the application seems to be running, while fresh_cat_window also demands a visible
 * window with a usable rectangle and scale. A hidden window can therefore be live and still give
 * no result for placement. Each query reads the file anew, and no state is kept between calls.
 */
#include "catlink/sync_folder.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "base/json_record.hpp"
#include "base/strict_json.hpp"
#include "platform/files.hpp"
#include "platform/known_folders.hpp"

namespace catlink {
namespace {

using base::Json;

std::optional<std::filesystem::path> sync_folder_from_environment() {
  auto root = platform::roaming_env_root();
  if (!root) return std::nullopt;
  return *root / "Brambel" / "sync";
}

// The unsigned case comes first because such a number also counts as an integer, and a huge one
// read as int64 would wrap. 2147483647 and -2147483648 are accepted, 2147483648 and 1.5 are
// refused.
base::Result<std::int32_t> read_int32(const Json& value) {
  using Out = base::Result<std::int32_t>;
  if (value.is_number_unsigned()) {
    if (value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
      return static_cast<std::int32_t>(value.get<std::uint64_t>());
  } else if (value.is_number_integer()) {
    const std::int64_t n = value.get<std::int64_t>();
    if (n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max())
      return static_cast<std::int32_t>(n);
  }
  return Out::failure("expected a 32-bit integer, got " + base::describe_json(value));
}

// Takes 64 bits so that a caller can add two 32-bit values before the range is tested.
bool within_int32(std::int64_t value) {
  return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

// The order of the tests matters: a time after `now_ms` is refused before the unsigned subtraction
// could wrap. At 10000, times from 7000 on pass.
bool fresh(std::uint64_t ts, std::uint64_t now_ms) { return ts <= now_ms && now_ms - ts <= kCatWindowFreshMs; }

}  // namespace

std::optional<std::filesystem::path> sync_dir() { return sync_folder_from_environment(); }
std::optional<std::filesystem::path> sync_dir_unchecked() { return sync_folder_from_environment(); }

base::Result<PixelRect> read_pixel_rect(const Json& value) {
  using Out = base::Result<PixelRect>;
  // The size and the indexes below follow the array form [x, y, w, h], so changing their order
  // changes which arrays are understood.
  auto opened = base::JsonRecord::open(value, 4);
  if (!opened) return Out::failure(opened.error());
  base::JsonRecord& r = opened.value();
  PixelRect rect;
  r.required(0, "x", read_int32, rect.x);
  r.required(1, "y", read_int32, rect.y);
  r.required(2, "w", read_int32, rect.w);
  r.required(3, "h", read_int32, rect.h);
  return base::finish_record(r, rect);
}

base::Result<Point> read_point(const Json& value) {
  using Out = base::Result<Point>;
  auto opened = base::JsonRecord::open(value, 2);
  if (!opened) return Out::failure(opened.error());
  base::JsonRecord& r = opened.value();
  Point point;
  r.required(0, "x", read_int32, point.x);
  r.required(1, "y", read_int32, point.y);
  return base::finish_record(r, point);
}

Json pixel_rect_json(const PixelRect& rect) {
  Json out = Json::object();
  out["x"] = rect.x;
  out["y"] = rect.y;
  out["w"] = rect.w;
  out["h"] = rect.h;
  return out;
}

Json point_json(const Point& point) {
  Json out = Json::object();
  out["x"] = point.x;
  out["y"] = point.y;
  return out;
}

base::Result<CatWindow> parse_cat_window(std::string_view text) {
  using Out = base::Result<CatWindow>;
  std::string reason;
  auto json = base::parse_strict_json(text, &reason);
  if (!json) return Out::failure(reason);
  auto opened = base::JsonRecord::open(*json, 7);
  if (!opened) return Out::failure(opened.error());
  base::JsonRecord& r = opened.value();
  CatWindow cat;
  r.required(0, "v", base::read_uint8, cat.v);
  r.required(1, "ts", base::read_uint64, cat.ts);
  r.required(2, "pid", base::read_uint32, cat.pid);
  r.required(3, "rect", read_pixel_rect, cat.rect);
  // Zero or negative numbers are not refused at this point; fresh_cat_window tests the scale.
  r.required(4, "dpi", base::read_number, cat.dpi);
  r.required(5, "visible", base::read_boolean, cat.visible);
  // The one field read with a default instead of being required.
  r.defaulted(6, "peeking", base::read_boolean, cat.peeking);
  return base::finish_record(r, cat);
}

std::optional<CatWindow> read_cat_window(const std::filesystem::path& folder) {
  auto text = platform::read_file_limited(folder / kCatWindowFile, kCatWindowMaxBytes);
  if (!text || !text.value()) return std::nullopt;
  auto cat = parse_cat_window(**text);
  if (!cat) return std::nullopt;
  return cat.value();
}

CatLiveness cat_window_live(const std::filesystem::path& folder, std::uint64_t now_ms) {
  auto cat = read_cat_window(folder);
  if (!cat) return {};
  // The pid is passed on even when the record is stale or of another version, so a nonzero pid
  // does not mean live.
  return {cat->v == 1 && cat->pid != 0 && fresh(cat->ts, now_ms), cat->pid};
}

bool cat_app_live(const std::filesystem::path& folder, std::uint64_t now_ms) {
  return cat_window_live(folder, now_ms).live;
}

std::optional<CatWindow> fresh_cat_window(const std::filesystem::path& folder, std::uint64_t now_ms) {
  auto cat = read_cat_window(folder);
  if (!cat) return std::nullopt;
  const PixelRect& r = cat->rect;
  // The far edges must fit in 32 bits too, so x + w and y + h can later be computed as int32
  // without overflow. With x 2147483000 and w 1000 the edge is 2147484000, and the record is
  // refused. The sums are widened first because the overflow would otherwise happen in the test
  // itself.
  const bool usable = cat->v == 1 && cat->visible && cat->pid != 0 && std::isfinite(cat->dpi) && cat->dpi > 0 &&
                      r.w > 0 && r.h > 0 && within_int32(std::int64_t{r.x} + r.w) &&
                      within_int32(std::int64_t{r.y} + r.h) && fresh(cat->ts, now_ms);
  if (!usable) return std::nullopt;
  return cat;
}

}  // namespace catlink
