#pragma once
// Plain file reads and writes for setting up and checking stored files.
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.hpp"

namespace test_support {

// The file's bytes (up to 64 MiB); empty when it cannot be read.
inline std::string read_bytes(const std::filesystem::path& path) {
  auto r = platform::read_file_limited(path, std::size_t{64} << 20);
  return r && r->has_value() ? **r : std::string();
}

inline void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The temporary files a write may leave behind (".tmp", ".new") anywhere
// under `folder`.
inline std::vector<std::string> temporary_files(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".tmp") || name.ends_with(".new")) out.push_back(entry.path().string());
  }
  return out;
}

}  // namespace test_support
