/*
 * Moves one HTTP connection's bytes between its socket and httplib through a single buffer, whose
 * unread part runs from pos_ to end_. The waiting room's poller calls read_ahead, which does not
 * block, until a whole head is buffered. A worker then calls begin_request and httplib pulls
 * through read, which drains the buffer before fill returns to the socket; write bypasses the
 * buffer. There is no lock: one unique_ptr owns the connection and passes from thread to thread.
 */
#include "shell/browser/connection.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace shell {
namespace {

using std::chrono::milliseconds;

// How often a waiting read looks whether the server is stopping.
constexpr milliseconds kStopCheck{25};
// Read at most this much at once.
constexpr std::size_t kReadPiece = 4096;

// Negative on an error, 0 on a timeout, otherwise the events that came. A positive result may be
// POLLERR or POLLHUP alone, so callers learn of the failure from their next socket call.
int wait_for(int fd, short events, milliseconds timeout) {
  pollfd p{fd, events, 0};
  for (;;) {
    int n = ::poll(&p, 1, static_cast<int>(timeout.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n;
    return p.revents;
  }
}

}  // namespace

Connection::Connection(socket_t sock, const ConnectionLimits& limits, const std::atomic<socket_t>& listening)
    : sock_(sock), limits_(limits), listening_(listening) {}

// Destroying the object is what closes the socket, so dropping its unique_ptr ends the connection.
Connection::~Connection() { ::close(sock_); }

bool Connection::head_buffered() const {
  // httplib ends the headers at the first empty line.
  const std::string_view unread(buffer_.data() + pos_, end_ - pos_);
  // The first newline ends the last header line: in "GET / HTTP/1.1\r\n\r\n" the match is at index
  // 15.
  return unread.find("\n\r\n") != std::string_view::npos;
}

Connection::Head Connection::read_ahead() {
  for (;;) {
    if (head_buffered()) return Head::complete;
    // Checked after completeness, so body bytes read along with a finished head do not count here;
    // read applies the budget to the head itself.
    if (end_ - pos_ > limits_.header_bytes) return Head::too_large;
    if (pos_ > 0) {  // what was served goes; the next request stays
      std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
      end_ -= pos_;
      pos_ = 0;
    }
    // Leaves at least 4096 free bytes after end_, so recv is never asked for zero bytes and a
    // result of 0 can only mean the end of the stream.
    buffer_.resize(std::max(buffer_.size(), end_ + kReadPiece));
    ssize_t n = ::recv(sock_, buffer_.data() + end_, buffer_.size() - end_, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? Head::partial : Head::failed;
    if (n == 0) return Head::failed;
    end_ += static_cast<std::size_t>(n);
  }
}

void Connection::refuse_too_large_head() {
  const std::string text =
      "the request's headers are larger than " + std::to_string(limits_.header_bytes / 1024) + " KiB";
  const std::string answer =
      "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
      std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
  // A fresh connection's send buffer holds this whole; a peer that filled
  // it gets no answer, only the close.
  (void)!::send(sock_, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  close_ = true;
  end_writing();
}

// Leaves pos_ and end_ alone: the head that read_ahead gathered is still in the buffer for httplib
// to read.
void Connection::begin_request() {
  request_bytes_ = 0;
  headers_read_ = false;
  header_used_ = 0;
  waited_ = milliseconds{0};
  header_until_ = Clock::now() + limits_.header_deadline;
}

bool Connection::is_readable() const { return pos_ < end_ || wait_for(sock_, POLLIN, limits_.read_timeout) > 0; }

// Writable while the peer is still there: a page that went away is
// noticed at the next write, not after the write timeout.
bool Connection::is_writable() const {
  // POLLIN is asked for too because a closed peer shows up as readable; the peek below tells that
  // from real data without consuming it.
  int ready = wait_for(sock_, POLLOUT | POLLIN, limits_.write_timeout);
  if (ready <= 0 || (ready & (POLLERR | POLLHUP | POLLNVAL))) return false;
  if (ready & POLLIN) {
    char byte;
    if (::recv(sock_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0) return false;
  }
  // Pending input can end the first poll before there is room to write, so room is then awaited
  // alone.
  return (ready & POLLOUT) != 0 || wait_for(sock_, POLLOUT, limits_.write_timeout) > 0;
}

ssize_t Connection::read(char* ptr, size_t size) {
  if (pos_ == end_) {
    ssize_t filled = fill();
    if (filled <= 0) return filled;
  }
  std::size_t n = std::min(size, end_ - pos_);
  if (!headers_read_) {
    // Only bytes handed out before headers_read is called count. With a budget of 65536 and 65530
    // used, 6 more pass and 7 fail.
    if (header_used_ + n > limits_.header_bytes) return -1;
    header_used_ += n;
  }
  std::memcpy(ptr, buffer_.data() + pos_, n);
  pos_ += n;
  request_bytes_ += n;
  return static_cast<ssize_t>(n);
}

ssize_t Connection::write(const char* ptr, size_t size) {
  std::size_t sent = 0;
  while (sent < size) {
    // The timeout applies to each wait, not the whole answer. Once something was sent, a failure
    // returns that shorter count instead of -1.
    if (wait_for(sock_, POLLOUT, limits_.write_timeout) <= 0) return sent ? static_cast<ssize_t>(sent) : -1;
    ssize_t n = ::send(sock_, ptr + sent, size - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return sent ? static_cast<ssize_t>(sent) : -1;
    sent += static_cast<std::size_t>(n);
  }
  request_bytes_ += sent;
  return static_cast<ssize_t>(sent);
}

void Connection::end_writing() { ::shutdown(sock_, SHUT_WR); }

// More bytes into the buffer: -1 on a timeout, an error, a stopping
// server or headers past their deadline; 0 at the end of the stream.
ssize_t Connection::fill() {
  // Runs only when the buffer is drained, so receiving at its start overwrites nothing unread.
  for (;;) {
    if (listening_ == INVALID_SOCKET) return -1;
    milliseconds wait = limits_.read_timeout;
    if (!headers_read_) {
      // What is left until a fixed moment, so headers trickling in gain no extra time.
      wait = std::chrono::duration_cast<milliseconds>(header_until_ - Clock::now());
      if (wait.count() <= 0) return -1;
    }
    int ready = wait_for(sock_, POLLIN, std::min(wait, kStopCheck));
    if (ready < 0) return -1;
    if (ready == 0) {
      // Quiet waits add up in steps of 25 ms: a read timeout of 3000 ms is reached after 120 of
      // them, and arriving data starts the count again.
      if (headers_read_ && (waited_ += kStopCheck) >= limits_.read_timeout) return -1;
      continue;
    }
    waited_ = milliseconds{0};
    buffer_.resize(std::max(buffer_.size(), kReadPiece));
    ssize_t n = ::recv(sock_, buffer_.data(), buffer_.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    pos_ = 0;
    end_ = static_cast<std::size_t>(n);
    return n;
  }
}

namespace {

template <class Get>
void address_of(int sock, Get get, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  // On failure ip and port keep the caller's values.
  if (get(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
  std::array<char, INET6_ADDRSTRLEN> text{};
  if (address.ss_family == AF_INET) {
    auto* in = reinterpret_cast<sockaddr_in*>(&address);
    ::inet_ntop(AF_INET, &in->sin_addr, text.data(), text.size());
    port = ntohs(in->sin_port);
  } else if (address.ss_family == AF_INET6) {
    auto* in = reinterpret_cast<sockaddr_in6*>(&address);
    ::inet_ntop(AF_INET6, &in->sin6_addr, text.data(), text.size());
    port = ntohs(in->sin6_port);
  }
  ip = text.data();
}

}  // namespace

void Connection::get_remote_ip_and_port(std::string& ip, int& port) const {
  address_of(sock_, ::getpeername, ip, port);
}
void Connection::get_local_ip_and_port(std::string& ip, int& port) const { address_of(sock_, ::getsockname, ip, port); }

}  // namespace shell
