#include "platform/machine_id.hpp"

#include <array>
#include <cerrno>

#include "platform/files.hpp"

namespace platform {

namespace {

// The Windows value is read into a 256-byte buffer with its terminating NUL;
// anything longer cannot be the identity there, nor here.
constexpr std::size_t kMaxIdentityBytes = 255;
// Room for the identity and its line ends; a longer file is not read.
constexpr std::size_t kMaxIdentityFileBytes = 4096;

}  // namespace

base::Result<std::string> read_machine_id_from(std::span<const std::filesystem::path> candidates) {
  std::string reasons;
  for (const auto& path : candidates) {
    auto text = read_file_limited(path, kMaxIdentityFileBytes);
    if (!text || !text->has_value()) {
      reasons +=
          (reasons.empty() ? "" : "; ") + path.string() + ": " + (text ? system_error_text(ENOENT) : text.error());
      continue;
    }
    std::string value = std::move(**text);
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    if (value.size() > kMaxIdentityBytes) {
      reasons += (reasons.empty() ? "" : "; ") + path.string() + ": longer than " + std::to_string(kMaxIdentityBytes) +
                 " bytes";
      continue;
    }
    return value;
  }
  return base::Result<std::string>::failure("cannot read the machine identity: " + reasons);
}

base::Result<std::string> read_machine_id() {
  static const std::array<std::filesystem::path, 2> kFiles = {"/etc/machine-id", "/var/lib/dbus/machine-id"};
  return read_machine_id_from(kFiles);
}

}  // namespace platform
