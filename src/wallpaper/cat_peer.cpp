/*
 * Reads the cat's latest paw event from its JSON file and builds the record about the cat that
 * goes to the tank page. make_peer expresses the cat's window relative to the tank and takes the
 * event as given; peer_json writes the result. Freshness and distance are separate tests that
 * make_peer does not apply, so its caller has to.
 */
#include "wallpaper/cat_peer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/json_record.hpp"
#include "base/strict_json.hpp"
#include "platform/files.hpp"

namespace wallpaper {
namespace {

using base::Json;

base::Result<CatEventKind> read_kind(const Json& value) {
  if (value == "swat") return CatEventKind::swat;
  if (value == "tap") return CatEventKind::tap;
  return base::Result<CatEventKind>::failure("expected \"swat\" or \"tap\", got " + base::describe_json(value));
}

const char* kind_text(CatEventKind kind) { return kind == CatEventKind::swat ? "swat" : "tap"; }

}  // namespace

base::Result<CatEvent> parse_cat_event(std::string_view text) {
  using Out = base::Result<CatEvent>;
  std::string reason;
  auto json = base::parse_strict_json(text, &reason);
  if (!json) return Out::failure(reason);
  // The 6 is the number of fields, and each index below is a field's place in the array form; a
  // new field changes both.
  auto opened = base::JsonRecord::open(*json, 6);
  if (!opened) return Out::failure(opened.error());
  base::JsonRecord& r = opened.value();
  CatEvent event;
  r.required(0, "v", base::read_uint8, event.v);
  r.required(1, "ts", base::read_uint64, event.ts);
  r.required(2, "seq", base::read_uint64, event.seq);
  r.required(3, "event", read_kind, event.event);
  r.required(4, "at", catlink::read_point, event.at);
  event.contact_at = r.optional<std::uint64_t>(5, "contactAt", base::read_uint64);
  // The reads above are not checked one by one; a missing or wrong field surfaces here, so event
  // is not to be used earlier.
  return base::finish_record(r, event);
}

std::optional<CatEvent> read_cat_event(const std::filesystem::path& folder) {
  auto text = platform::read_file_limited(folder / kCatEventFile, kCatEventMaxBytes);
  // A failed read and a successful one without text both end as no event.
  if (!text || !text.value()) return std::nullopt;
  auto event = parse_cat_event(**text);
  if (!event) return std::nullopt;
  return event.value();
}

Json cat_event_json(const CatEvent& event) {
  Json out = Json::object();
  out["v"] = event.v;
  out["ts"] = event.ts;
  out["seq"] = event.seq;
  out["event"] = kind_text(event.event);
  out["at"] = catlink::point_json(event.at);
  if (event.contact_at) out["contactAt"] = *event.contact_at;
  return out;
}

bool cat_event_fresh(const CatEvent& event, std::uint64_t now_ms) {
  // The first test keeps the unsigned subtraction from wrapping for an event in the future. At
  // 5000, an event of 3000 is still fresh and one of 2999 is not.
  return event.ts <= now_ms && now_ms - event.ts <= kCatEventFreshMs;
}

Json peer_json(const Peer& peer) {
  Json out = Json::object();
  out["ts"] = peer.ts;
  out["catSide"] = peer.cat_side;
  out["catRect"] = Json::array({peer.cat_rect[0], peer.cat_rect[1], peer.cat_rect[2], peer.cat_rect[3]});
  out["devSandbox"] = peer.dev_sandbox;
  out["catEvent"] = peer.cat_event ? cat_event_json(*peer.cat_event) : Json(nullptr);
  return out;
}

Json peer_payload(const std::optional<Peer>& peer) { return peer ? peer_json(*peer) : Json(nullptr); }

bool cat_within_reach(const catlink::PixelRect& cat, const platform::ScreenRect& glass, double dpi) {
  // Edges far apart on a wide desktop are more than 32 bits apart.
  const std::int64_t cat_left = cat.x;
  const std::int64_t cat_bottom = std::int64_t{cat.y} + cat.h;
  const double across = static_cast<double>(std::llabs(cat_left - glass.right));
  const double down = static_cast<double>(std::llabs(cat_bottom - glass.bottom));
  // The larger limit wins: a cat 200 wide and 300 high at scale 1 may be max(130, 140) = 140
  // across and max(100, 48) = 100 down. If dpi is not a number, the cat's size decides: std::max
  // returns its first argument here, and the test below does the same for the height.
  const double across_limit = std::max(0.65 * cat.w, 140.0 * dpi);
  const double scaled_down = 48.0 * dpi;
  const double down_limit = std::isnan(scaled_down) ? cat.h / 3.0 : std::max(cat.h / 3.0, scaled_down);
  return across <= across_limit && down <= down_limit;
}

Peer make_peer(const catlink::CatWindow& cat, const platform::ScreenRect& tank, std::optional<CatEvent> event) {
  const double width = static_cast<double>(tank.width());
  const double height = static_cast<double>(tank.height());
  // The side stays "right" and the sandbox flag false, as nothing here sets them.
  Peer peer;
  peer.ts = cat.ts;
  // For a tank at left 100 and 400 wide, a cat at x = 500 and 200 wide gives left 1.0, the tank's
  // right edge, and width 0.5. A tank without area would divide by zero.
  peer.cat_rect = {static_cast<double>(std::int64_t{cat.rect.x} - tank.left) / width,
                   static_cast<double>(std::int64_t{cat.rect.y} - tank.top) / height, cat.rect.w / width,
                   cat.rect.h / height};
  peer.cat_event = std::move(event);
  return peer;
}

}  // namespace wallpaper
