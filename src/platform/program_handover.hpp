#pragma once
// The handover between the running program and the one it starts to take
// its place: the new program tells, once, that its set-up finished; the
// old one waits for that, or for the new one's end, before it gives up its
// place. The sign travels over a socket the starter leaves open in the new
// program, whose number the environment variable below names.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/stop_flag.hpp"

namespace platform {

inline constexpr const char* kReadySignVariable = "MAREVO_UPDATE_READY_FD";

// How the wait for a started program ended.
struct HandoverEnd {
  enum class Kind { ready, ended, timed_out, stopped };
  Kind kind = Kind::stopped;
  std::string detail;  // for `ended`: "exit code 1", "signal 9"
};

// A program started to take this one's place, until it shows it can run.
struct StartedProgram {
  // Waits up to `limit` for its sign, or its end, whichever comes first;
  // a raised `stop` cuts the wait short.
  std::function<HandoverEnd(std::chrono::milliseconds limit, StopFlag& stop)> wait_until_ready;
  // Ends it at once and collects it: for a program that never gave its sign.
  std::function<void()> end;
};

// The started program's side: the channel its starter left it.
class ReadySign {
 public:
  explicit ReadySign(int fd) : fd_(fd) {}
  ReadySign(ReadySign&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  ReadySign& operator=(ReadySign&& other) noexcept;
  ~ReadySign();
  ReadySign(const ReadySign&) = delete;
  ReadySign& operator=(const ReadySign&) = delete;

  // Tells the starter that set-up finished and closes the channel; a
  // starter that is gone changes nothing.
  void send();

 private:
  int fd_ = -1;
};

// The channel named by the variable, when it is a socket open in this
// process; the variable is removed either way, so nothing this program
// starts sees it. Called once, before any thread starts.
std::optional<ReadySign> take_ready_sign();

}  // namespace platform
