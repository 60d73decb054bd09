#pragma once
// What a release must be built for to run here, and how its file shows it.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace updater {

inline constexpr std::string_view kTargetPlatform = "linux";
inline constexpr std::string_view kTargetArch = "x64";
inline constexpr std::string_view kNotAProgram = "download is not a Linux program";

// The portable build's file name for a release version text.
inline std::string portable_file_name(std::string_view version) {
  return "Marevo-" + std::string(version) + "-portable";
}

// An ELF file: it starts 7F 'E' 'L' 'F'.
inline bool looks_like_program(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 4 && bytes[0] == 0x7f && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F';
}

}  // namespace updater
