#pragma once
// The first bytes of pictures of each type the backdrop takes, declaring a
// given size; the pixel data is never there.
#include <cstdint>
#include <string>

namespace test_support::picture_headers {

inline std::string big32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
inline std::string big16(std::uint32_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
inline std::string little16(std::uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
inline std::string little24(std::uint32_t v) { return little16(v) + static_cast<char>(v >> 16); }
inline std::string little32(std::uint32_t v) { return little16(v) + little16(v >> 16); }

inline std::string png(std::uint32_t width, std::uint32_t height) {
  return std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + big32(width) + big32(height) +
         std::string("\x08\x06\0\0\0\0\0\0\0", 9);
}

inline std::string gif(std::uint32_t width, std::uint32_t height) {
  return "GIF89a" + little16(width) + little16(height) + std::string("\0\0\0", 3);
}

// A gif's screen with a global colour table of 2 << `table_bits` entries.
inline std::string gif_with_table(std::uint32_t width, std::uint32_t height, int table_bits) {
  return "GIF89a" + little16(width) + little16(height) + static_cast<char>(0x80 | table_bits) + std::string(2, '\0') +
         std::string(std::size_t{3} << (table_bits + 1), '\x11');
}

// One frame: its descriptor (with a local colour table of 2 << `table_bits`
// entries when `table_bits` is not negative), its code size and two
// sub-blocks of data.
inline std::string gif_frame(std::uint32_t left, std::uint32_t top, std::uint32_t width, std::uint32_t height,
                             int table_bits = -1) {
  std::string frame = "\x2C" + little16(left) + little16(top) + little16(width) + little16(height);
  if (table_bits < 0) {
    frame += '\0';
  } else {
    frame += static_cast<char>(0x80 | table_bits);
    frame += std::string(std::size_t{3} << (table_bits + 1), '\x22');
  }
  return frame + "\x02" + "\x03\x2C\x3B\x21" + "\x01\x2C" + '\0';
}

// A graphic control extension, and a comment whose text looks like blocks.
inline std::string gif_extensions() {
  return std::string("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8) + "\x21\xFE" + "\x05\x2C\x2C\x2C\x2C\x2C" + '\0';
}
inline std::string gif_trailer() { return "\x3B"; }

inline std::string bmp(std::int32_t width, std::int32_t height) {
  return "BM" + std::string(12, '\0') + little32(40) + little32(static_cast<std::uint32_t>(width)) +
         little32(static_cast<std::uint32_t>(height)) + std::string(28, '\0');
}

inline std::string bmp_core(std::uint32_t width, std::uint32_t height) {
  return "BM" + std::string(12, '\0') + little32(12) + little16(width) + little16(height) + std::string(4, '\0');
}

// A JFIF segment, then the frame: `frame` is its marker (baseline C0,
// progressive C2).
inline std::string jpeg(std::uint32_t width, std::uint32_t height, char frame = '\xC0') {
  return std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 20) + '\xFF' + frame + big16(17) +
         '\x08' + big16(height) + big16(width) + std::string(10, '\x01');
}

inline std::string webp(const std::string& chunk, const std::string& data) {
  return "RIFF" + little32(static_cast<std::uint32_t>(12 + data.size())) + "WEBP" + chunk +
         little32(static_cast<std::uint32_t>(data.size())) + data;
}
inline std::string webp_lossy(std::uint32_t width, std::uint32_t height) {
  return webp("VP8 ", std::string("\x30\x01\x00\x9D\x01\x2A", 6) + little16(width) + little16(height) + "....");
}
inline std::string webp_lossless(std::uint32_t width, std::uint32_t height) {
  return webp("VP8L", "\x2F" + little32((width - 1) | (height - 1) << 14) + ".....");
}
inline std::string webp_extended(std::uint32_t width, std::uint32_t height) {
  return webp("VP8X", std::string(4, '\0') + little24(width - 1) + little24(height - 1));
}

}  // namespace test_support::picture_headers
