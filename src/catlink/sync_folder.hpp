#pragma once
// The folder this program shares with the sibling cat application, and the
// record the cat application writes about its window.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/json.hpp"
#include "base/result.hpp"

namespace catlink {

inline constexpr const char* kCatWindowFile = "cat-window.json";
// A longer cat-window.json is not a record.
inline constexpr std::size_t kCatWindowMaxBytes = 8192;
// How old a cat-window record may be and still count as written by a
// running cat application.
inline constexpr std::uint64_t kCatWindowFreshMs = 3000;

// "<roaming folder>/Brambel/sync", the roaming folder taken from the
// environment only (APPDATA, else XDG_CONFIG_HOME, else HOME/.config, an
// empty variable counting as unset); none when it names no roaming folder.
// The two forms resolve alike here: the wallet and the raid records use
// sync_dir, the readers of the cat's window sync_dir_unchecked.
std::optional<std::filesystem::path> sync_dir();
std::optional<std::filesystem::path> sync_dir_unchecked();

// Screen pixels, written as {x,y,w,h} / {x,y}; read from that object or
// from the array [x, y, w, h] / [x, y].
struct PixelRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t w = 0;
  std::int32_t h = 0;
  bool operator==(const PixelRect&) const = default;
};
struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Point&) const = default;
};
base::Result<PixelRect> read_pixel_rect(const base::Json& value);
base::Result<Point> read_point(const base::Json& value);
base::Json pixel_rect_json(const PixelRect& rect);
base::Json point_json(const Point& point);

// "cat-window.json", written by the cat application only.
struct CatWindow {
  std::uint8_t v = 0;
  std::uint64_t ts = 0;  // Unix ms
  std::uint32_t pid = 0;
  PixelRect rect;
  double dpi = 0;
  bool visible = false;
  bool peeking = false;
};

// The record from its JSON text (object or field-order array form).
base::Result<CatWindow> parse_cat_window(std::string_view text);

// The record in `folder`, read anew; none for a missing, unreadable,
// oversized or unparsable file.
std::optional<CatWindow> read_cat_window(const std::filesystem::path& folder);

struct CatLiveness {
  bool live = false;
  std::uint32_t pid = 0;  // the record's, 0 without one
};

// A version-1 record of a real process written at most 3 s before `now_ms`
// (and not after it).
CatLiveness cat_window_live(const std::filesystem::path& folder, std::uint64_t now_ms);
bool cat_app_live(const std::filesystem::path& folder, std::uint64_t now_ms);

// A live record of a shown window with a usable rectangle and scale, for
// placing the mini tank beside it.
std::optional<CatWindow> fresh_cat_window(const std::filesystem::path& folder, std::uint64_t now_ms);

}  // namespace catlink
