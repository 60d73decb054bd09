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

// Bytes of the colour table that a packed field's top bit announces.
std::size_t gif_colour_table(std::uint32_t packed) { return packed & 0x80 ? std::size_t{3} << ((packed & 7) + 1) : 0; }

// The first sub-block after `at`'s chain of sub-blocks (ended by a zero
// length); past the end when the data is cut short.
std::size_t skip_gif_sub_blocks(std::string_view b, std::size_t at) {
  while (at < b.size()) {
    const std::uint32_t length = byte_at(b, at);
    at += 1 + length;
    if (length == 0) break;
  }
  return at;
}

// The logical screen alone does not bound what a decoder allocates: a frame
// may declare itself larger, or lie outside it. So every block is walked
// and the answer is the extent of the screen and of every frame. Each step
// moves forward, so the walk ends; data cut short between blocks is taken
// as it is (decoders show what arrived), an unknown block is malformed.
std::optional<PictureSize> gif_size(std::string_view b) {
  if (b.size() < 13) return std::nullopt;
  PictureSize extent{little16(b, 6), little16(b, 8)};
  std::size_t at = 13 + gif_colour_table(byte_at(b, 10));
  while (at < b.size()) {
    const std::uint32_t block = byte_at(b, at);
    if (block == 0x3B) break;  // trailer
    if (block == 0x21) {       // extension: its label, then sub-blocks
      at = skip_gif_sub_blocks(b, at + 2);
      continue;
    }
    if (block != 0x2C) return std::nullopt;
    if (at + 10 > b.size()) return std::nullopt;  // a frame whose size is cut off
    const std::uint32_t right = little16(b, at + 1) + little16(b, at + 5);
    const std::uint32_t bottom = little16(b, at + 3) + little16(b, at + 7);
    if (right > extent.width) extent.width = right;
    if (bottom > extent.height) extent.height = bottom;
    // The frame's colour table and its code size byte, then its data.
    at = skip_gif_sub_blocks(b, at + 10 + gif_colour_table(byte_at(b, at + 9)) + 1);
  }
  return extent;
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
