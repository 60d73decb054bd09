/*
 * Checks two functions by tables of rows: one finds a picture's width and height from the bytes of
 * its file, given the type, and the other decides whether such a size may be used. The bytes come
 * from the header helpers and are then cut, patched or joined, so no row needs a real picture. A
 * size that cannot be found comes back as an empty optional, not as an error.
 */
#include "wallpaper/picture_size.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/picture_headers.hpp"

namespace {

using namespace test_support::picture_headers;
using wallpaper::PictureSize;

TEST(PictureSize, IsReadFromTheHeaderOfEachType) {
  struct Row {
    const char* what;
    const char* type;
    std::string bytes;
    std::optional<PictureSize> size;  // none: unreadable
  };
  // A GIF answers the box that holds its screen and its frames, not the screen alone: a 100 x 100
  // screen with a 10 x 10 frame at 16380, 0 gives 16390 x 100. The PNG patches hit fixed places:
  // bytes 12 to 15 name the first chunk, and a cut at 20 leaves the width whole but drops the
  // height.
  const std::vector<Row> rows = {
      {"png", "png", png(640, 480), PictureSize{640, 480}},
      {"png, huge", "png", png(20000, 20000), PictureSize{20000, 20000}},
      {"png without IHDR first", "png", png(640, 480).replace(12, 4, "tEXt"), std::nullopt},
      {"png cut in its header", "png", png(640, 480).substr(0, 20), std::nullopt},
      {"gif", "gif", gif(320, 200), PictureSize{320, 200}},
      {"gif cut", "gif", gif(320, 200).substr(0, 8), std::nullopt},
      {"gif, frames within the screen", "gif",
       gif_with_table(320, 200, 7) + gif_extensions() + gif_frame(0, 0, 320, 200, 1) + gif_frame(10, 10, 50, 50) +
           gif_trailer(),
       PictureSize{320, 200}},
      {"gif, a 1x1 screen and a 20000x20000 frame", "gif", gif(1, 1) + gif_frame(0, 0, 20000, 20000) + gif_trailer(),
       PictureSize{20000, 20000}},
      {"gif, a large frame after a local colour table", "gif",
       gif_with_table(1, 1, 0) + gif_frame(0, 0, 1, 1, 7) + gif_extensions() + gif_frame(0, 0, 16385, 1) +
           gif_trailer(),
       PictureSize{16385, 1}},
      {"gif, a frame placed past the screen", "gif", gif(100, 100) + gif_frame(16380, 0, 10, 10) + gif_trailer(),
       PictureSize{16390, 100}},
      {"gif cut between blocks keeps its frames", "gif", gif(1, 1) + gif_frame(0, 0, 9000, 12000),
       PictureSize{9000, 12000}},
      {"gif, nothing is read past its trailer", "gif", gif(8, 8) + gif_trailer() + gif_frame(0, 0, 20000, 20000),
       PictureSize{8, 8}},
      {"gif, a frame cut in its descriptor", "gif", gif(8, 8) + gif_frame(0, 0, 20000, 20000).substr(0, 7),
       std::nullopt},
      {"gif, an unknown block", "gif", gif(8, 8) + "\x2A" + gif_frame(0, 0, 4, 4), std::nullopt},
      {"bmp", "bmp", bmp(1920, 1080), PictureSize{1920, 1080}},
      {"bmp top to bottom", "bmp", bmp(1920, -1080), PictureSize{1920, 1080}},
      {"bmp, old header", "bmp", bmp_core(800, 600), PictureSize{800, 600}},
      {"bmp, unknown header", "bmp", bmp(1920, 1080).replace(14, 1, "\x14"), std::nullopt},
      {"jpeg", "jpeg", jpeg(4000, 3000), PictureSize{4000, 3000}},
      {"jpeg, progressive", "jpeg", jpeg(4000, 3000, '\xC2'), PictureSize{4000, 3000}},
      {"jpeg cut before its frame", "jpeg", jpeg(4000, 3000).substr(0, 22), std::nullopt},
      {"jpeg, scan before any frame", "jpeg", std::string("\xFF\xD8\xFF\xDA\x00\x02", 6) + jpeg(1, 1), std::nullopt},
      {"jpeg, garbage between segments", "jpeg", std::string("\xFF\xD8zz", 4) + jpeg(1, 1), std::nullopt},
      {"webp, lossy", "webp", webp_lossy(1024, 768), PictureSize{1024, 768}},
      {"webp, lossy without its start code", "webp", webp_lossy(1024, 768).replace(23, 1, "\x9C"), std::nullopt},
      {"webp, lossless", "webp", webp_lossless(16384, 2), PictureSize{16384, 2}},
      {"webp, extended", "webp", webp_extended(30000, 20000), PictureSize{30000, 20000}},
      {"webp cut", "webp", webp_extended(3, 2).substr(0, 28), std::nullopt},
      {"an unknown type", "svg", png(1, 1), std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::optional<PictureSize> size = wallpaper::picture_size(row.type, row.bytes);
    // A mismatch ends the test here, because the lines below read both optionals. Where both are
    // empty there is nothing left to compare.
    ASSERT_EQ(size.has_value(), row.size.has_value());
    if (!size) continue;
    EXPECT_EQ(size->width, row.size->width);
    EXPECT_EQ(size->height, row.size->height);
  }
}

TEST(PictureSize, AllowsUpTo16384ASideAndAHundredMegapixels) {
  struct Row {
    PictureSize size;
    bool allowed;
  };
  // Both limits are inclusive and both must hold: 16384 x 6103 is 99,991,552 pixels and passes,
  // 10000 x 10000 is exactly a hundred million, and 10000 x 10001 is past it although its sides
  // are in range. A side of 0 is refused. For the two largest sides a product cut to 32 bits would
  // be 1, so that row also guards against judging by a wrapped area.
  const std::vector<Row> rows = {
      {{1, 1}, true},
      {{16384, 6103}, true},
      {{10000, 10000}, true},
      {{16385, 1}, false},
      {{1, 16385}, false},
      {{10000, 10001}, false},
      {{16384, 16384}, false},
      {{0, 480}, false},
      {{640, 0}, false},
      {{20000, 20000}, false},
      {{0xFFFFFFFF, 0xFFFFFFFF}, false},
  };
  for (const Row& row : rows)
    EXPECT_EQ(wallpaper::picture_size_allowed(row.size), row.allowed) << row.size.width << " x " << row.size.height;
}

}  // namespace
