#include "platform/line_output.hpp"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>

namespace platform {
namespace {

// How long one wait for room lasts before the writer looks whether it
// should end.
constexpr int kWaitForRoomMs = 100;

// A write to a pipe whose reader is gone fails here instead of killing
// the program; the signal it raises stays with this thread and is taken.
void ignore_broken_pipes() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}
void take_broken_pipe_signal() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  const timespec now{0, 0};
  while (sigtimedwait(&pipe, nullptr, &now) == SIGPIPE) {
  }
}

enum class Written { done, later, gone };

// Writes what fits now, in pieces no larger than a pipe takes whole, so a
// write after the poll never waits.
Written write_some(int fd, const std::string& text, std::size_t& offset, int wait_ms) {
  while (offset < text.size()) {
    pollfd p{fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, wait_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (p.revents & (POLLERR | POLLNVAL))) return Written::gone;
    if (ready == 0) return Written::later;
    const std::size_t piece = std::min<std::size_t>(text.size() - offset, PIPE_BUF);
    const ssize_t n = ::write(fd, text.data() + offset, piece);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n < 0) {
      if (errno == EPIPE) take_broken_pipe_signal();
      return Written::gone;
    }
    offset += static_cast<std::size_t>(n);
  }
  return Written::done;
}

void write_lines(int fd, LineOutput::Shared& shared) {
  ignore_broken_pipes();
  std::string text;  // the line being written: a newer one never tears it
  std::size_t offset = 0;
  for (;;) {
    bool stopping = false;
    {
      std::unique_lock<std::mutex> lk(shared.mutex);
      if (text.empty()) {
        shared.changed.wait(lk, [&] { return shared.stopping || !shared.lines.empty(); });
        if (shared.lines.empty()) return;
        text = std::move(shared.lines.front().text);
        shared.lines.pop_front();
        offset = 0;
      }
      stopping = shared.stopping;
    }
    // Once stopping, only what goes out without waiting.
    const Written written = write_some(fd, text, offset, stopping ? 0 : kWaitForRoomMs);
    if (written == Written::done) {
      text.clear();
      continue;
    }
    if (written == Written::later && !stopping) continue;
    std::lock_guard<std::mutex> g(shared.mutex);
    shared.lines.clear();
    if (written == Written::gone) shared.closed = true;
    return;
  }
}

}  // namespace

LineOutput::LineOutput(int fd) {
  auto started = start_stoppable_thread(
      "output lines", [fd, shared = shared_](const std::shared_ptr<StopFlag>&) { write_lines(fd, *shared); });
  if (started) {
    writer_ = std::move(started.value());
  } else {
    std::fprintf(stderr, "Marevo: standard output is not written: %s\n", started.error().c_str());
    shared_->closed = true;
  }
}

LineOutput::~LineOutput() {
  {
    std::lock_guard<std::mutex> g(shared_->mutex);
    shared_->stopping = true;
  }
  shared_->changed.notify_all();
  writer_.stop_and_join();
}

void LineOutput::keep(const std::string& line) { push(Pending{{}, line + "\n"}); }

void LineOutput::latest(const std::string& kind, const std::string& line) { push(Pending{kind, line + "\n"}); }

bool LineOutput::reader_gone() const {
  std::lock_guard<std::mutex> g(shared_->mutex);
  return shared_->closed;
}

void LineOutput::push(Pending line) {
  {
    std::lock_guard<std::mutex> g(shared_->mutex);
    if (shared_->closed || shared_->stopping) return;
    if (!line.kind.empty()) {
      for (auto it = shared_->lines.begin(); it != shared_->lines.end(); ++it) {
        if (it->kind != line.kind) continue;
        shared_->lines.erase(it);
        break;
      }
    }
    shared_->lines.push_back(std::move(line));
  }
  shared_->changed.notify_one();
}

}  // namespace platform
