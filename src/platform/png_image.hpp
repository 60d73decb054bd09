#pragma once
// PNG pictures: decoding the ones the host draws itself (the window icon),
// encoding the ones it hands to the pages (the root background).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace platform {

// 8-bit RGBA pixels, rows top to bottom, no padding.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// The pixels of a PNG file, or what stopped the decoding: "no PNG loader",
// "not a readable PNG", "unsupported pixel format" or "empty image", with the
// decoder's own reason after ": " when it gives one.
base::Result<RgbaImage> decode_png(std::string_view bytes);

// The image as a PNG file; "cannot encode PNG: no pixels of that size" when
// its pixels do not fill width x height, else "cannot encode PNG" with the
// encoder's reason after ": " when it gives one.
base::Result<std::string> encode_png(const RgbaImage& image);

}  // namespace platform
