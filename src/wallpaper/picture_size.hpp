#pragma once
// A picture's pixel size read from its header alone, so a picture that
// would take gigabytes once decoded is refused before anything decodes it.
#include <cstdint>
#include <optional>
#include <string_view>

namespace wallpaper {

// The page decodes the picture whole: past these it costs more memory
// than a desktop picture is worth.
inline constexpr std::uint32_t kMaxPictureSide = 16384;
inline constexpr std::uint64_t kMaxPicturePixels = 100'000'000;

struct PictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The size a "png", "jpeg", "bmp", "gif" or "webp" picture declares (for a
// gif, the extent of its screen and of all its frames); none when its
// header is cut short or malformed.
std::optional<PictureSize> picture_size(std::string_view type, std::string_view bytes);

// Whether a picture of that size may be decoded: neither side empty or past
// kMaxPictureSide, and no more than kMaxPicturePixels in all.
bool picture_size_allowed(const PictureSize& size);

}  // namespace wallpaper
