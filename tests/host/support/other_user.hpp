#pragma once
// Runs part of a test as another user, so permission bits bind as they do
// for the program's user: when the tests run as root, the effective user and
// group become "nobody" (65534) while it lives; otherwise the tests already
// run as an ordinary user and nothing changes.
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "base/fatal.hpp"

namespace test_support {

inline constexpr uid_t kNobody = 65534;

// Whether files of the test's own can be made unreadable to the process.
inline bool running_as_root() { return ::geteuid() == 0; }

// Hands `folder` and everything in it to the user the code under test runs
// as, so it can write its own files there.
inline void give_to_other_user(const std::filesystem::path& folder) {
  if (!running_as_root()) return;
  std::error_code ec;
  if (::lchown(folder.c_str(), kNobody, kNobody) != 0) base::fatal("cannot hand " + folder.string() + " over");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
    if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0)
      base::fatal("cannot hand " + entry.path().string() + " over");
}

class AsOtherUser {
 public:
  AsOtherUser() {
    if (!running_as_root()) return;
    if (::setegid(kNobody) != 0 || ::seteuid(kNobody) != 0) base::fatal("cannot become another user");
    switched_ = true;
  }
  ~AsOtherUser() {
    if (switched_ && (::seteuid(0) != 0 || ::setegid(0) != 0)) base::fatal("cannot become root again");
  }
  AsOtherUser(const AsOtherUser&) = delete;
  AsOtherUser& operator=(const AsOtherUser&) = delete;

 private:
  bool switched_ = false;
};

}  // namespace test_support
