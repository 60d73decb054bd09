/*
 * Covers how the cat window's record is found, read and judged, from the sync folder's path up to
 * the verdicts live and fresh. A record first has to parse within its size and number ranges; it
 * is then live if its version, process and age are right, and fresh if its window is also visible
 * and has usable geometry. The functions take the folder and the current time as arguments, so the
 * record tests need neither the environment nor the clock. The last tests treat the geometry
 * helpers and the folder lookup separately.
 */
#include "catlink/sync_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

#include "support/environment_guard.hpp"
#include "support/files.hpp"
#include "support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using base::Json;

// Handed to each call as the present, so ages such as 3000 and 3001 ms are exact.
constexpr std::uint64_t kNow = 1'700'000'000'000;

// The base record, 1000 ms old, is both live and fresh. Each test changes one thing in it, so that
// change alone explains a different verdict.
Json cat_record() {
  return Json{{"v", 1},      {"ts", kNow - 1000},
              {"pid", 4242}, {"rect", {{"x", 100}, {"y", 200}, {"w", 320}, {"h", 240}}},
              {"dpi", 1.5},  {"visible", true}};
}

// Holds only the scratch folder, which is passed straight to the functions as the sync folder.
class CatWindowRecord : public ::testing::Test {
 protected:
  void write(const Json& record) { write_text(record.dump()); }
  // Takes raw text so that torn, padded and array-form records can be written too.
  void write_text(const std::string& text) { test_support::write_bytes(folder_ / catlink::kCatWindowFile, text); }

  test_support::ScratchFolder folder_{"marevo-cat-window"};
};

// The two verdicts differ on purpose: a hidden or badly sized window still belongs to a running
// cat, so it is live but not fresh.
TEST_F(CatWindowRecord, LivenessAndFreshnessFollowTheRecord) {
  struct Case {
    const char* what;
    // Top-level members are replaced whole, which is why each rect patch gives all four numbers.
    Json patch;  // merged over the base record
    bool live;
    bool fresh;
  };
  // Held in 64 bits so that the sums in the table can be reasoned about without overflow.
  const std::int64_t max32 = 2147483647;
  // An age of 0 to 3000 ms is accepted, ends included. The far edge is position plus size and must
  // fit 32 bits: max32 - 10 + 10 is 2147483647 and passes, while max32 - 9 + 10 is 2147483648 and
  // does not. Each number fits by itself in the failing case, so only a check of the sum catches
  // it.
  const Case cases[] = {
      {"written 3000 ms ago", {{"ts", kNow - 3000}}, true, true},
      {"written now", {{"ts", kNow}}, true, true},
      {"written 3001 ms ago", {{"ts", kNow - 3001}}, false, false},
      {"written 1 ms in the future", {{"ts", kNow + 1}}, false, false},
      {"version 2", {{"v", 2}}, false, false},
      {"no process", {{"pid", 0}}, false, false},
      {"hidden window", {{"visible", false}}, true, false},
      {"zero width", {{"rect", {{"x", 0}, {"y", 0}, {"w", 0}, {"h", 10}}}}, true, false},
      {"zero height", {{"rect", {{"x", 0}, {"y", 0}, {"w", 10}, {"h", 0}}}}, true, false},
      {"zero scale", {{"dpi", 0}}, true, false},
      {"negative scale", {{"dpi", -1.0}}, true, false},
      {"right edge past the 32-bit range", {{"rect", {{"x", max32 - 9}, {"y", 0}, {"w", 10}, {"h", 10}}}}, true, false},
      {"right edge at the 32-bit maximum", {{"rect", {{"x", max32 - 10}, {"y", 0}, {"w", 10}, {"h", 10}}}}, true, true},
      {"bottom edge past the 32-bit range", {{"rect", {{"x", 0}, {"y", max32}, {"w", 10}, {"h", 1}}}}, true, false},
      {"peeking", {{"peeking", true}}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Json record = cat_record();
    record.update(c.patch);
    write(record);
    const catlink::CatLiveness liveness = catlink::cat_window_live(folder_.path(), kNow);
    EXPECT_EQ(liveness.live, c.live);
    // The process number is given even when the record is not live: a stale one still answers
    // 4242.
    EXPECT_EQ(liveness.pid, record["pid"].get<std::uint32_t>());
    EXPECT_EQ(catlink::cat_app_live(folder_.path(), kNow), c.live);
    EXPECT_EQ(catlink::fresh_cat_window(folder_.path(), kNow).has_value(), c.fresh);
  }
}

// Here the file does not parse as a record at all. Unlike a stale record, it yields no process
// number either.
TEST_F(CatWindowRecord, WhatIsNotARecordIsNeverLive) {
  struct Case {
    const char* what;
    std::string text;
  };
  // The range cases sit one past the limit: 4294967296 is one more than an unsigned 32-bit pid can
  // hold, and 2147483648 one more than a signed 32-bit x.
  const Case cases[] = {
      {"empty file", ""},
      {"torn write", cat_record().dump().substr(0, 40)},
      {"missing member",
       [] {
         Json r = cat_record();
         r.erase("dpi");
         return r.dump();
       }()},
      {"pid out of range",
       [] {
         Json r = cat_record();
         r["pid"] = 4294967296;
         return r.dump();
       }()},
      {"rect too few members",
       [] {
         Json r = cat_record();
         // Three numbers cannot fill a rect, which needs x, y, w and h.
         r["rect"] = Json::array({1, 2, 3});
         return r.dump();
       }()},
      {"rect out of range",
       [] {
         Json r = cat_record();
         r["rect"]["x"] = 2147483648;
         return r.dump();
       }()},
      {"visible as text",
       [] {
         Json r = cat_record();
         // Text is not converted to a boolean, even when it spells one.
         r["visible"] = "true";
         return r.dump();
       }()},
      {"a plain number", "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_text(c.text);
    EXPECT_FALSE(catlink::read_cat_window(folder_.path()));
    EXPECT_EQ(catlink::cat_window_live(folder_.path(), kNow).live, false);
    // Zero stands for no process known.
    EXPECT_EQ(catlink::cat_window_live(folder_.path(), kNow).pid, 0u);
    EXPECT_FALSE(catlink::fresh_cat_window(folder_.path(), kNow));
  }
  // A missing file ends like an unreadable one: no record and no error to handle.
  fs::remove(folder_ / catlink::kCatWindowFile);
  EXPECT_FALSE(catlink::read_cat_window(folder_.path()));
  EXPECT_FALSE(catlink::cat_app_live(folder_.path(), kNow));
}

// The limit is on the file's size, not on the size of the meaningful JSON inside it.
TEST_F(CatWindowRecord, ARecordOfAtMost8192BytesIsRead) {
  const std::string text = cat_record().dump();
  // Trailing spaces leave the JSON valid, so length is the only thing that changes: exactly the
  // limit here, one byte more below.
  write_text(text + std::string(catlink::kCatWindowMaxBytes - text.size(), ' '));
  EXPECT_TRUE(catlink::cat_app_live(folder_.path(), kNow));
  write_text(text + std::string(catlink::kCatWindowMaxBytes + 1 - text.size(), ' '));
  EXPECT_FALSE(catlink::read_cat_window(folder_.path()));
  EXPECT_FALSE(catlink::cat_app_live(folder_.path(), kNow));
}

// Positions stand for v, ts, pid, rect, dpi, visible and peeking, and the rect may be an array as
// well.
TEST_F(CatWindowRecord, TheArrayFormIsReadFieldByField) {
  write_text("[1," + std::to_string(kNow) + ",77,[-5,6,300,200],1.25,true,true]");
  const auto cat = catlink::fresh_cat_window(folder_.path(), kNow);
  ASSERT_TRUE(cat);
  EXPECT_EQ(cat->pid, 77u);
  EXPECT_EQ(cat->rect, (catlink::PixelRect{-5, 6, 300, 200}));
  EXPECT_EQ(cat->dpi, 1.25);
  EXPECT_TRUE(cat->visible);
  EXPECT_TRUE(cat->peeking);
  // peeking may be left out
  write_text("[1," + std::to_string(kNow) + ",77,{\"x\":1,\"y\":2,\"w\":3,\"h\":4},1,false]");
  // Read without the freshness check, since a hidden window would never be answered as fresh. This
  // text also shows that an object rect may sit inside the array form and that the scale may be a
  // whole number.
  const auto hidden = catlink::read_cat_window(folder_.path());
  ASSERT_TRUE(hidden);
  EXPECT_FALSE(hidden->peeking);
  EXPECT_FALSE(hidden->visible);
}

// With no writer at the other end, an ordinary blocking open would never return.
TEST_F(CatWindowRecord, AFifoIsNotWaitedOn) {
  ASSERT_EQ(::mkfifo((folder_ / catlink::kCatWindowFile).c_str(), 0600), 0);
  EXPECT_FALSE(catlink::read_cat_window(folder_.path()));
}

// Reading accepts either form; writing always gives an object with its keys in a fixed order.
TEST(GeometryRecords, ReadFromObjectOrArrayAndWrittenAsObjects) {
  EXPECT_EQ(catlink::read_point(Json::array({-3, 4})).value(), (catlink::Point{-3, 4}));
  EXPECT_EQ(catlink::read_point(Json{{"y", 4}, {"x", -3}}).value(), (catlink::Point{-3, 4}));
  // A point takes exactly two whole numbers. A third member, a fraction, or a value one below the
  // 32-bit minimum is refused rather than dropped, rounded or wrapped.
  EXPECT_FALSE(catlink::read_point(Json::array({1, 2, 3})));
  EXPECT_FALSE(catlink::read_point(Json::array({1.5, 2})));
  EXPECT_FALSE(catlink::read_point(Json::array({-2147483649LL, 2})));
  // The lowest value itself is accepted. The expected side is written as -2147483647 - 1 because
  // 2147483648 does not fit an int before the minus sign applies.
  EXPECT_EQ(catlink::read_pixel_rect(Json::array({-2147483648LL, 0, 1, 2})).value(),
            (catlink::PixelRect{-2147483647 - 1, 0, 1, 2}));
  EXPECT_EQ(catlink::pixel_rect_json({1, 2, 3, 4}).dump(), R"({"x":1,"y":2,"w":3,"h":4})");
  EXPECT_EQ(catlink::point_json({-1, 2}).dump(), R"({"x":-1,"y":2})");
}

// APPDATA comes first, then XDG_CONFIG_HOME, then HOME with ".config" added; the first one that is
// not empty wins.
TEST(SyncFolder, ComesFromTheEnvironmentWithEmptyCountingAsUnset) {
  struct Case {
    // A null pointer leaves the variable unset, which is a different state from an empty string
    // but must give the same result.
    const char* appdata;
    const char* xdg_config;
    const char* home;
    std::optional<fs::path> expected;
  };
  const Case cases[] = {
      {"/r/app", "/r/xdg", "/r/home", fs::path("/r/app/Brambel/sync")},
      {"", "/r/xdg", "/r/home", fs::path("/r/xdg/Brambel/sync")},
      {nullptr, nullptr, "/r/home", fs::path("/r/home/.config/Brambel/sync")},
      {"", "", "/r/home", fs::path("/r/home/.config/Brambel/sync")},
      {"", "", "", std::nullopt},
      {nullptr, nullptr, nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.appdata ? c.appdata : "(unset)") + " " + (c.xdg_config ? c.xdg_config : "(unset)"));
    // Made anew in each round, so one case's variables do not carry over into the next.
    test_support::EnvironmentGuard env;
    env.set("APPDATA", c.appdata);
    env.set("XDG_CONFIG_HOME", c.xdg_config);
    env.set("HOME", c.home);
    EXPECT_EQ(catlink::sync_dir(), c.expected);
    // For these inputs both lookups have to agree, including on finding no folder.
    EXPECT_EQ(catlink::sync_dir_unchecked(), c.expected);
  }
}

}  // namespace
