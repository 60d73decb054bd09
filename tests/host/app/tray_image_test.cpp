// The tray image built into the program: a 32 x 32 RGBA PNG that decodes,
// an orange fish on a dark teal rounded square, and no page can fetch it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "app/app_context.hpp"
#include "app/asset_table.hpp"
#include "platform/png_image.hpp"
#include "shell/assets.hpp"

namespace {

struct Pixel {
  int r, g, b, a;
};

TEST(TrayImage, IsAnOrangeFishOnADarkTealRoundedSquare) {
  const base::Result<std::string> png = shell::decompress_asset(app::generated_tray_icon());
  ASSERT_TRUE(png.ok()) << png.error();
  const base::Result<platform::RgbaImage> image = platform::decode_png(png.value());
  ASSERT_TRUE(image.ok()) << image.error();
  ASSERT_EQ(image->width, 32);
  ASSERT_EQ(image->height, 32);
  ASSERT_EQ(image->rgba.size(), 32u * 32u * 4u);
  const auto at = [&](int x, int y) {
    const std::size_t o = (static_cast<std::size_t>(y) * 32 + x) * 4;
    const auto& p = image->rgba;
    return Pixel{p[o], p[o + 1], p[o + 2], p[o + 3]};
  };

  // Rounded: the corners are clear, the middles of the edges are not.
  for (const auto [x, y] : std::array<std::array<int, 2>, 4>{{{0, 0}, {31, 0}, {0, 31}, {31, 31}}})
    EXPECT_EQ(at(x, y).a, 0) << x << "," << y;
  for (const auto [x, y] : std::array<std::array<int, 2>, 4>{{{16, 1}, {16, 30}, {1, 16}, {30, 16}}}) {
    const Pixel p = at(x, y);
    EXPECT_EQ(p.a, 255) << x << "," << y;
    // Dark teal: blue-green over red, and dark.
    EXPECT_GT(p.g, p.r + 30) << x << "," << y;
    EXPECT_GT(p.b, p.r + 30) << x << "," << y;
    EXPECT_LT(p.r + p.g + p.b, 330) << x << "," << y;
  }
  // The fish's body in the middle: opaque orange.
  const Pixel body = at(16, 18);
  EXPECT_EQ(body.a, 255);
  EXPECT_GT(body.r, 200);
  EXPECT_GT(body.r, body.g + 60);
  EXPECT_GT(body.g, body.b);
}

TEST(TrayImage, IsNotServedToPages) {
  const base::Result<shell::Context> context = app::generate_app_context();
  ASSERT_TRUE(context.ok()) << context.error();
  const std::string path = app::generated_tray_icon().path;
  EXPECT_EQ(path, "icons/tray-32x32.png");
  EXPECT_EQ(shell::find_exact(context->assets, path), nullptr);
  EXPECT_EQ(shell::find_exact(context->assets, "/" + path), nullptr);
}

}  // namespace
