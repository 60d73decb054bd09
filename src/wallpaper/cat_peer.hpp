#pragma once
// What the watcher tells the tank page about the sibling cat standing next
// to the mini tank: the cat's last paw event ("cat-event.json", written by
// the cat application) and the peer record sent with "cat-glass-peer".
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"
#include "catlink/sync_folder.hpp"
#include "platform/screen_rect.hpp"

namespace wallpaper {

inline constexpr const char* kCatEventFile = "cat-event.json";
// A longer cat-event.json is not a record.
inline constexpr std::size_t kCatEventMaxBytes = 8192;
// How old a paw event may be and still be passed on.
inline constexpr std::uint64_t kCatEventFreshMs = 2000;

enum class CatEventKind { swat, tap };

struct CatEvent {
  std::uint8_t v = 0;
  std::uint64_t ts = 0;   // Unix ms
  std::uint64_t seq = 0;  // rises with every event
  CatEventKind event = CatEventKind::tap;
  catlink::Point at;                        // where on screen the paw acts
  std::optional<std::uint64_t> contact_at;  // Unix ms the paw touches the glass
  bool operator==(const CatEvent&) const = default;
};

// The record from its JSON text (object or field-order array form).
base::Result<CatEvent> parse_cat_event(std::string_view text);
// The record in `folder`; none for a missing, unreadable, oversized or
// unparsable file.
std::optional<CatEvent> read_cat_event(const std::filesystem::path& folder);
// Keys in field order; `contactAt` left out when absent.
base::Json cat_event_json(const CatEvent& event);
// Written at most kCatEventFreshMs before `now_ms`, and not after it.
bool cat_event_fresh(const CatEvent& event, std::uint64_t now_ms);

// The payload of "cat-glass-peer".
struct Peer {
  std::uint64_t ts = 0;  // the cat window record's
  std::string cat_side = "right";
  // The cat window's left, top, width and height as fractions of the tank's
  // client width and height, from the tank's client origin.
  std::array<double, 4> cat_rect{};
  bool dev_sandbox = false;
  std::optional<CatEvent> cat_event;
  // Fractions compare as numbers: one that is not a number equals nothing.
  bool operator==(const Peer&) const = default;
};

base::Json peer_json(const Peer& peer);
// The payload for an optional peer: null for none.
base::Json peer_payload(const std::optional<Peer>& peer);

// Whether the cat (its window on screen, at scale `dpi`) stands close
// enough to the tank's glass box to play with the fish.
bool cat_within_reach(const catlink::PixelRect& cat, const platform::ScreenRect& glass, double dpi);

// The peer for a cat next to a tank whose client rectangle on screen is
// `tank` (at least 1 x 1).
Peer make_peer(const catlink::CatWindow& cat, const platform::ScreenRect& tank, std::optional<CatEvent> event);

}  // namespace wallpaper
