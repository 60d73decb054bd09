/*
 * Encodes a small image to PNG and decodes it again, and checks that a pixel buffer not matching
 * its size is refused.
 */
#include "platform/png_image.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The pixels come back from the file exactly, row by row.
TEST(PngImage, AnEncodedImageDecodesToTheSamePixels) {
  platform::RgbaImage image{3, 2, {}};
  // Six different pixels, so swapped rows or columns would show; the last has 40 * 5 = 200, which
  // still fits a byte.
  for (std::uint8_t i = 0; i < 6; ++i) image.rgba.insert(image.rgba.end(), {i, std::uint8_t(40 * i), 200, 255});
  const base::Result<std::string> png = platform::encode_png(image);
  ASSERT_TRUE(png.ok()) << png.error();
  const base::Result<platform::RgbaImage> back = platform::decode_png(png.value());
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back.value().width, 3);
  EXPECT_EQ(back.value().height, 2);
  EXPECT_EQ(back.value().rgba, image.rgba);
}

TEST(PngImage, AnImageWithoutPixelsOrWithTooFewIsNotEncoded) {
  // The second image needs 2 * 2 * 4 = 16 bytes and has 4.
  for (const platform::RgbaImage& image : {platform::RgbaImage{0, 0, {}}, platform::RgbaImage{2, 2, {1, 2, 3, 4}}}) {
    const base::Result<std::string> png = platform::encode_png(image);
    ASSERT_FALSE(png.ok());
    EXPECT_EQ(png.error(), "cannot encode PNG: no pixels of that size");
  }
}

}  // namespace
