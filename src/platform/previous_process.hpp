#pragma once
// The program that started this one, while it is still ending: a restarted
// program waits for its predecessor before taking what only one may hold
// (the global hotkey, the keyboard).
#include <chrono>
#include <filesystem>
#include <optional>

namespace platform {

class ProcessHandle {
 public:
  explicit ProcessHandle(int fd) : fd_(fd) {}
  ProcessHandle(ProcessHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  ProcessHandle& operator=(ProcessHandle&& other) noexcept;
  ~ProcessHandle();
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;

  // Waits up to `limit` for the process to end; true when it has.
  bool wait_for_end(std::chrono::milliseconds limit);

 private:
  int fd_ = -1;
};

// The parent process when its executable is `program` (a file it runs that
// was deleted since included); none for any other parent, or when the
// system cannot say.
std::optional<ProcessHandle> parent_running(const std::filesystem::path& program);

}  // namespace platform
