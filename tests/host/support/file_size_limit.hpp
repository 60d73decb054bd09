#pragma once
// Makes every write of this process past `bytes` into a file fail with
// EFBIG while it lives: a disk that fills up half-way through a save.
#include <signal.h>
#include <sys/resource.h>

#include <cstddef>

#include "base/fatal.hpp"

namespace test_support {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::size_t bytes) {
    if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0) base::fatal("the file size limit cannot be read");
    // Without this the process would be killed instead of the write failing.
    saved_signal_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = static_cast<rlim_t>(bytes);
    if (::setrlimit(RLIMIT_FSIZE, &limited) != 0) base::fatal("the file size limit cannot be set");
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, saved_signal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t saved_signal_ = SIG_DFL;
};

}  // namespace test_support
