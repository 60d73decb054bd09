#include "platform/executable.hpp"

#include <errno.h>
#include <limits.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/files.hpp"

namespace platform {
namespace {

std::mutex override_mutex;
std::optional<std::filesystem::path> path_override;

}  // namespace

base::Result<std::filesystem::path> executable_path() {
  {
    std::lock_guard<std::mutex> lock(override_mutex);
    if (path_override) return *path_override;
  }
  // readlink does not say whether it cut the name short; a buffer it fills
  // completely is grown and the call repeated.
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return base::Result<std::filesystem::path>::failure(system_error_text(errno));
    if (static_cast<std::size_t>(length) < buffer.size())
      return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(length)));
    buffer.resize(buffer.size() * 2);
  }
}

void set_executable_path_for_tests(std::optional<std::filesystem::path> path) {
  std::lock_guard<std::mutex> lock(override_mutex);
  path_override = std::move(path);
}

}  // namespace platform
