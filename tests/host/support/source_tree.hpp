#pragma once
// Files of the source tree a test compares the program against (the pages'
// own modules, the catalog sources, the reference fixtures).
#include <filesystem>

namespace test_support {

// `relative` under the checked-out source tree the build was made from.
inline std::filesystem::path source_path(const std::filesystem::path& relative) {
  return std::filesystem::path(MAREVO_SOURCE_DIR) / relative;
}

}  // namespace test_support
