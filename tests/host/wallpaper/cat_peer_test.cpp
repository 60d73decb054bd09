/*
 * Checks how a recorded cat event is parsed, aged and written back, when a cat window counts as
 * near the tank's glass, and how window and event are joined into one peer payload. Text becomes a
 * CatEvent or a refusal, and an accepted event goes out again in a single JSON form. The reach and
 * peer tests feed in plain rectangles: the tank as left, top, right, bottom, the cat as x, y,
 * width, height.
 */
#include "wallpaper/cat_peer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "support/files.hpp"
#include "support/scratch_folder.hpp"

namespace {

using base::Json;
using platform::ScreenRect;
using wallpaper::CatEvent;
using wallpaper::CatEventKind;

constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();

TEST(CatEventRecord, ReadsBothFormsAndKeepsKeyOrder) {
  const std::string object =
      R"({"v":1,"ts":1700000000000,"seq":18446744073709551615,"event":"swat","at":{"x":-5,"y":7},"contactAt":1700000000120})";
  // The same record by position, with the point as a pair. The sequence number is 2^64 - 1, which
  // neither a signed 64-bit integer nor a double can hold exactly.
  const std::string array = R"([1,1700000000000,18446744073709551615,"swat",[-5,7],1700000000120])";
  for (const std::string& text : {object, array}) {
    SCOPED_TRACE(text);
    auto event = wallpaper::parse_cat_event(text);
    ASSERT_TRUE(event) << event.error();
    EXPECT_EQ(event->seq, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(event->event, CatEventKind::swat);
    EXPECT_EQ(event->at, (catlink::Point{-5, 7}));
    EXPECT_EQ(event->contact_at, 1700000000120u);
    // Both inputs are compared with the object text, so the array form must come back as an object
    // with its keys in that same order.
    EXPECT_EQ(base::compact_json(wallpaper::cat_event_json(*event)), object);
  }
  // Written at contact: no contact time, and none written back.
  for (const char* text : {R"({"v":1,"ts":5,"seq":2,"event":"tap","at":[1,2]})",
                           R"({"v":1,"ts":5,"seq":2,"event":"tap","at":[1,2],"contactAt":null})"}) {
    auto event = wallpaper::parse_cat_event(text);
    ASSERT_TRUE(event) << event.error();
    EXPECT_FALSE(event->contact_at);
    EXPECT_EQ(base::compact_json(wallpaper::cat_event_json(*event)),
              R"({"v":1,"ts":5,"seq":2,"event":"tap","at":{"x":1,"y":2}})");
  }
}

TEST(CatEventRecord, RefusesWhatIsNotAnEvent) {
  // Each text breaks one rule: an unknown event name, no event, a negative time, a coordinate one
  // above the 32-bit maximum, text where a time belongs, a repeated key, a seventh array element,
  // and characters after the closing brace.
  for (const char* text : {
           R"({"v":1,"ts":5,"seq":2,"event":"pounce","at":[1,2]})",
           R"({"v":1,"ts":5,"seq":2,"at":[1,2]})",
           R"({"v":1,"ts":-5,"seq":2,"event":"tap","at":[1,2]})",
           R"({"v":1,"ts":5,"seq":2,"event":"tap","at":[1,2147483648]})",
           R"({"v":1,"ts":5,"seq":2,"event":"tap","at":[1,2],"contactAt":"soon"})",
           R"({"v":1,"v":1,"ts":5,"seq":2,"event":"tap","at":[1,2]})",
           R"([1,5,2,"tap",[1,2],null,"extra"])",
           R"({"v":1,"ts":5,"seq":2,"event":"tap","at":[1,2]} x)",
       }) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(wallpaper::parse_cat_event(text));
  }
}

TEST(CatEventRecord, FileReaderIsBoundedAndNeverFails) {
  test_support::ScratchFolder folder("marevo-cat-event");
  EXPECT_FALSE(wallpaper::read_cat_event(folder.path()));
  std::string text = R"({"v":1,"ts":5,"seq":2,"event":"tap","at":[1,2]})";
  test_support::write_bytes(folder / wallpaper::kCatEventFile, text);
  EXPECT_TRUE(wallpaper::read_cat_event(folder.path()));
  // Padded with spaces to one byte past the limit: still valid JSON, too long.
  text.append(wallpaper::kCatEventMaxBytes + 1 - text.size(), ' ');
  test_support::write_bytes(folder / wallpaper::kCatEventFile, text);
  EXPECT_FALSE(wallpaper::read_cat_event(folder.path()));
  // Dropping one space leaves exactly kCatEventMaxBytes, so the limit itself is still accepted.
  text.pop_back();
  test_support::write_bytes(folder / wallpaper::kCatEventFile, text);
  EXPECT_TRUE(wallpaper::read_cat_event(folder.path()));
  // Text that breaks off after a key, as a half-finished write could leave it, counts as no event.
  test_support::write_bytes(folder / wallpaper::kCatEventFile, "{\"v\":1,\"ts\"");
  EXPECT_FALSE(wallpaper::read_cat_event(folder.path()));
}

TEST(CatEventRecord, FreshForTwoSecondsAndNeverFromTheFuture) {
  CatEvent event;
  event.ts = 10'000;
  // Both ends belong to the window: ages of 0 and 2000 ms are fresh, 2001 ms is not. At 9'999 the
  // event lies 1 ms ahead of the clock.
  EXPECT_TRUE(wallpaper::cat_event_fresh(event, 10'000));
  EXPECT_TRUE(wallpaper::cat_event_fresh(event, 12'000));
  EXPECT_FALSE(wallpaper::cat_event_fresh(event, 12'001));
  EXPECT_FALSE(wallpaper::cat_event_fresh(event, 9'999));
}

TEST(CatReach, NearTheGlassOnTheRightWithinTheScaledLimits) {
  const ScreenRect glass{1000, 100, 1500, 1000};
  struct Case {
    const char* what;
    catlink::PixelRect cat;
    double dpi;
    bool near;
  };
  // Used on a cat 60 px high whose bottom is at 961 + 60 = 1021, 21 px from the glass's 1000. A
  // third of its height is only 20, so it is in reach just through the 48 px allowance, which
  // needs a usable scale.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Sideways, the cat's left edge is measured from the glass's right edge: 1640 - 1500 = 140
  // passes and 141 does not, while at 1.5 a gap of 200 fits into 140 * 1.5 = 210. Vertically, the
  // bottoms may differ by a third of the cat's height, 100 for a height of 300. For a height of
  // 100 a third is only 33, yet 48 passes.
  const Case cases[] = {
      {"on the glass's right edge", {1450, 700, 300, 300}, 1.0, true},
      {"140 px right of the glass", {1640, 700, 100, 300}, 1.0, true},
      {"141 px right of the glass", {1641, 700, 100, 300}, 1.0, false},
      {"141 px left of the glass edge", {1359, 700, 100, 300}, 1.0, false},
      {"a wide cat reaches further", {1359, 700, 300, 300}, 1.0, true},
      {"at 150 % the reach grows", {1700, 700, 100, 300}, 1.5, true},
      {"bottom a third of the height below", {1500, 800, 100, 300}, 1.0, true},
      {"bottom one more pixel below", {1500, 801, 100, 300}, 1.0, false},
      {"a short cat 48 px above", {1500, 852, 100, 100}, 1.0, true},
      {"a short cat 49 px above", {1500, 851, 100, 100}, 1.0, false},
      {"21 px above at 96 DPI", {1500, 961, 100, 60}, 1.0, true},
      {"21 px above with a scale that is not a number", {1500, 961, 100, 60}, nan, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(wallpaper::cat_within_reach(c.cat, glass, c.dpi), c.near);
  }
}

TEST(CatReach, EdgesMoreThan32BitsApartAreFarApart) {
  // cat left - glass right is 2^32 - 121: in 32 bits it would wrap to -121.
  const ScreenRect glass{kMin32, 0, kMin32 + 20, 1000};
  // The cat's bottom is 900 + 100 = 1000, level with the glass's, so only the horizontal distance
  // can refuse it. A wrapped -121 would pass.
  const catlink::PixelRect cat{kMax32 - 100, 900, 100, 100};
  EXPECT_FALSE(wallpaper::cat_within_reach(cat, glass, 1.0));
  // The same in the other direction.
  const ScreenRect far_right{kMax32 - 200, 0, kMax32 - 100, 1000};
  // Here the distance is 111 - 2^32, which would wrap to 111 and again look near.
  const catlink::PixelRect left_cat{kMin32 + 10, 900, 100, 100};
  EXPECT_FALSE(wallpaper::cat_within_reach(left_cat, far_right, 1.0));
}

TEST(CatPeer, FractionsOfTheTankAndThePayload) {
  catlink::CatWindow cat;
  cat.ts = 1700000000000;
  cat.rect = {1400, 700, 300, 300};
  CatEvent event;
  event.v = 1;
  event.ts = 1699999999500;
  event.seq = 3;
  event.event = CatEventKind::tap;
  event.at = {1500, 800};
  const wallpaper::Peer peer = wallpaper::make_peer(cat, ScreenRect{950, 40, 1615, 976}, event);
  Json expected = Json::object();
  expected["ts"] = 1700000000000;
  expected["catSide"] = "right";
  // Offsets from the tank's top left corner over its size: 1400 - 950 = 450 of 665 across, 700 -
  // 40 = 660 of 936 down. The event's point below stays in screen pixels.
  expected["catRect"] = Json::array({450.0 / 665, 660.0 / 936, 300.0 / 665, 300.0 / 936});
  expected["devSandbox"] = false;
  expected["catEvent"] = Json::parse(R"({"v":1,"ts":1699999999500,"seq":3,"event":"tap","at":{"x":1500,"y":800}})");
  // Comparing the text makes the key order count as well as the values.
  EXPECT_EQ(base::compact_json(wallpaper::peer_json(peer)), base::compact_json(expected));
  EXPECT_EQ(wallpaper::peer_payload(std::nullopt), Json(nullptr));

  // A tank and a cat at opposite ends of the 32-bit range.
  cat.rect = {kMax32 - 100, 0, 100, 100};
  const wallpaper::Peer far = wallpaper::make_peer(cat, ScreenRect{kMin32, 0, kMin32 + 100, 100}, std::nullopt);
  // Starting from a double keeps the expected difference, 4294967195, from overflowing 32-bit
  // arithmetic.
  EXPECT_DOUBLE_EQ(far.cat_rect[0], (double{kMax32} - 100 - kMin32) / 100);
  EXPECT_EQ(wallpaper::peer_json(far)["catEvent"], Json(nullptr));
}

TEST(CatPeer, PeersDifferInAnyFieldAndANaNFractionEqualsNothing) {
  wallpaper::Peer a;
  a.ts = 1;
  a.cat_rect = {0.1, 0.2, 0.3, 0.4};
  wallpaper::Peer b = a;
  EXPECT_EQ(a, b);
  b.ts = 2;
  EXPECT_NE(a, b);
  b = a;
  // A default event against none: its presence alone must tell the peers apart.
  b.cat_event = CatEvent{};
  EXPECT_NE(a, b);
  b = a;
  b.cat_rect[3] = 0.41;
  EXPECT_NE(a, b);
  // NaN is not equal to itself, so even an exact copy compares as different.
  a.cat_rect[0] = std::nan("");
  b = a;
  EXPECT_NE(a, b);
}

}  // namespace
