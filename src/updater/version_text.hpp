#pragma once
#include <string>
#include <string_view>

namespace updater {

// A host text with every "{version}" replaced by `version`.
inline std::string with_version(std::string_view text, std::string_view version) {
  std::string out(text);
  constexpr std::string_view kMark = "{version}";
  for (auto at = out.find(kMark); at != std::string::npos; at = out.find(kMark, at + version.size()))
    out.replace(at, kMark.size(), version);
  return out;
}

}  // namespace updater
