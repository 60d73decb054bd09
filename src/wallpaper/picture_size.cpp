#include "wallpaper/picture_size.hpp"

#include <cstdlib>

namespace wallpaper {
namespace {

std::uint32_t byte_at(std::string_view b, std::size_t at) { return static_cast<unsigned char>(b[at]); }
std::uint32_t big16(std::string_view b, std::size_t at) { return byte_at(b, at) << 8 | byte_at(b, at + 1); }
std::uint32_t big32(std::string_view b, std::size_t at) { return big16(b, at) << 16 | big16(b, at + 2); }
std::uint32_t little16(std::string_view b, std::size_t at) { return byte_at(b, at) | byte_at(b, at + 1) << 8; }
std::uint32_t little24(std::string_view b, std::size_t at) { return little16(b, at) | byte_at(b, at + 2) << 16; }
std::uint32_t little32(std::string_view b, std::size_t at) { return little16(b, at) | little16(b, at + 2) << 16; }

// The signature, then the IHDR chunk, which must come first.
std::optional<PictureSize> png_size(std::string_view b) {
  if (b.size() < 24 || b.substr(12, 4) != "IHDR") return std::nullopt;
  return PictureSize{big32(b, 16), big32(b, 20)};
}

// The logical screen: every frame is drawn within it.
std::optional<PictureSize> gif_size(std::string_view b) {
  if (b.size() < 10) return std::nullopt;
  return PictureSize{little16(b, 6), little16(b, 8)};
}

// The info header's size tells the old 16-bit form from the later ones; a
// negative height only means the rows run top to bottom.
std::optional<PictureSize> bmp_size(std::string_view b) {
  if (b.size() < 26) return std::nullopt;
  const std::uint32_t header = little32(b, 14);
  if (header == 12) return PictureSize{little16(b, 18), little16(b, 20)};
  if (header < 40) return std::nullopt;
  const auto width = static_cast<std::int32_t>(little32(b, 18));
  const auto height = static_cast<std::int32_t>(little32(b, 22));
  if (width <= 0 || height == INT32_MIN) return std::nullopt;
  return PictureSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(std::abs(height))};
}

bool is_start_of_frame(std::uint32_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the segments after the start-of-image marker to the first
// start-of-frame; every step moves forward, so the walk ends.
std::optional<PictureSize> jpeg_size(std::string_view b) {
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (byte_at(b, at) != 0xFF) return std::nullopt;
    const std::uint32_t marker = byte_at(b, at + 1);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // no length follows
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // image data before any frame
    const std::uint32_t length = big16(b, at + 2);
    if (length < 2) return std::nullopt;
    if (is_start_of_frame(marker)) {
      if (at + 9 > b.size() || length < 7) return std::nullopt;
      return PictureSize{big16(b, at + 7), big16(b, at + 5)};
    }
    at += 2 + length;
  }
  return std::nullopt;
}

// The first chunk after "RIFF....WEBP" holds the size: a lossy frame, a
// lossless one or the extended format's canvas.
std::optional<PictureSize> webp_size(std::string_view b) {
  if (b.size() < 30) return std::nullopt;
  const std::string_view chunk = b.substr(12, 4);
  const std::size_t data = 20;
  if (chunk == "VP8 ") {
    if (b.substr(data + 3, 3) != "\x9D\x01\x2A") return std::nullopt;
    return PictureSize{little16(b, data + 6) & 0x3FFF, little16(b, data + 8) & 0x3FFF};
  }
  if (chunk == "VP8L") {
    if (byte_at(b, data) != 0x2F) return std::nullopt;
    const std::uint32_t bits = little32(b, data + 1);
    return PictureSize{(bits & 0x3FFF) + 1, (bits >> 14 & 0x3FFF) + 1};
  }
  if (chunk == "VP8X") return PictureSize{little24(b, data + 4) + 1, little24(b, data + 7) + 1};
  return std::nullopt;
}

}  // namespace

std::optional<PictureSize> picture_size(std::string_view type, std::string_view bytes) {
  if (type == "png") return png_size(bytes);
  if (type == "jpeg") return jpeg_size(bytes);
  if (type == "bmp") return bmp_size(bytes);
  if (type == "gif") return gif_size(bytes);
  if (type == "webp") return webp_size(bytes);
  return std::nullopt;
}

bool picture_size_allowed(const PictureSize& size) {
  if (size.width == 0 || size.height == 0) return false;
  if (size.width > kMaxPictureSide || size.height > kMaxPictureSide) return false;
  return std::uint64_t{size.width} * size.height <= kMaxPicturePixels;
}

}  // namespace wallpaper
