#include "shell/browser/listen_backlog.hpp"

#include <sys/socket.h>

#include <charconv>
#include <climits>
#include <optional>
#include <string>

#include "platform/files.hpp"

namespace shell {
namespace {

constexpr const char* kSomaxconnPath = "/proc/sys/net/core/somaxconn";
// A number and its newline.
constexpr std::size_t kSomaxconnBytes = 32;

}  // namespace

int system_listen_backlog() {
  auto text = platform::read_file_limited(kSomaxconnPath, kSomaxconnBytes);
  if (text.ok() && text.value()) {
    const std::string& digits = *text.value();
    int value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc{} && value > 0 && (end == digits.data() + digits.size() || *end == '\n')) return value;
  }
  return SOMAXCONN;
}

// Listening again on a listening socket only changes its backlog.
bool raise_listen_backlog(int sock) { return ::listen(sock, system_listen_backlog()) == 0; }

}  // namespace shell
