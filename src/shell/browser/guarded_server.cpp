#include "shell/browser/guarded_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace shell {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a waiting connection looks whether the server is stopping.
constexpr milliseconds kStopCheck{25};
// After a refusal: how long the peer has to read the answer and close.
constexpr milliseconds kLingerAfterRefusal{1000};

int wait_for(int fd, short events, milliseconds timeout) {
  pollfd p{fd, events, 0};
  for (;;) {
    int n = ::poll(&p, 1, static_cast<int>(timeout.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n;
    return p.revents;
  }
}

// One accepted connection as httplib reads and writes it, with the header
// deadline and budget of the request in progress.
class Connection final : public httplib::Stream {
 public:
  Connection(socket_t sock, const ConnectionLimits& limits, const std::atomic<socket_t>& listening)
      : sock_(sock), limits_(limits), listening_(listening) {}

  // Waits for the next request on a kept-alive connection.
  bool wait_for_request() {
    if (pos_ < end_) return true;
    const auto until = Clock::now() + limits_.keep_alive;
    while (listening_ != INVALID_SOCKET) {
      const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now());
      if (left.count() <= 0) return false;
      int ready = wait_for(sock_, POLLIN, std::min(left, kStopCheck));
      if (ready < 0) return false;
      if (ready > 0) return true;
    }
    return false;
  }

  void begin_request() {
    headers_read_ = false;
    header_used_ = 0;
    waited_ = milliseconds{0};
    header_until_ = Clock::now() + limits_.header_deadline;
  }
  void headers_read() { headers_read_ = true; }
  void close_after_response() { close_ = true; }
  bool closing() const { return close_; }

  bool is_readable() const override { return pos_ < end_ || wait_for(sock_, POLLIN, limits_.read_timeout) > 0; }

  // Writable while the peer is still there: a page that went away is
  // noticed at the next write, not after the write timeout.
  bool is_writable() const override {
    int ready = wait_for(sock_, POLLOUT | POLLIN, limits_.write_timeout);
    if (ready <= 0 || (ready & (POLLERR | POLLHUP | POLLNVAL))) return false;
    if (ready & POLLIN) {
      char byte;
      if (::recv(sock_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0) return false;
    }
    return (ready & POLLOUT) != 0 || wait_for(sock_, POLLOUT, limits_.write_timeout) > 0;
  }

  ssize_t read(char* ptr, size_t size) override {
    if (pos_ == end_) {
      ssize_t filled = fill();
      if (filled <= 0) return filled;
    }
    std::size_t n = std::min(size, end_ - pos_);
    if (!headers_read_) {
      if (header_used_ + n > limits_.header_bytes) return -1;
      header_used_ += n;
    }
    std::memcpy(ptr, buffer_.data() + pos_, n);
    pos_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    std::size_t sent = 0;
    while (sent < size) {
      if (wait_for(sock_, POLLOUT, limits_.write_timeout) <= 0) return sent ? static_cast<ssize_t>(sent) : -1;
      ssize_t n = ::send(sock_, ptr + sent, size - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return sent ? static_cast<ssize_t>(sent) : -1;
      sent += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(sent);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { address_of(::getpeername, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { address_of(::getsockname, ip, port); }
  socket_t socket() const override { return sock_; }

  // Ends the connection. After a refusal the peer may still be sending a
  // body, which is never read: closing at once would reset the connection
  // and lose the answer, so the peer is given a moment to read it and close.
  void close() {
    ::shutdown(sock_, SHUT_WR);
    if (close_) wait_for(sock_, POLLRDHUP, kLingerAfterRefusal);
    ::close(sock_);
  }

 private:
  // More bytes into the buffer: -1 on a timeout, an error, a stopping
  // server or headers past their deadline; 0 at the end of the stream.
  ssize_t fill() {
    for (;;) {
      if (listening_ == INVALID_SOCKET) return -1;
      milliseconds wait = limits_.read_timeout;
      if (!headers_read_) {
        wait = std::chrono::duration_cast<milliseconds>(header_until_ - Clock::now());
        if (wait.count() <= 0) return -1;
      }
      int ready = wait_for(sock_, POLLIN, std::min(wait, kStopCheck));
      if (ready < 0) return -1;
      if (ready == 0) {
        if (headers_read_ && (waited_ += kStopCheck) >= limits_.read_timeout) return -1;
        continue;
      }
      waited_ = milliseconds{0};
      ssize_t n = ::recv(sock_, buffer_.data(), buffer_.size(), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -1;
      pos_ = 0;
      end_ = static_cast<std::size_t>(n);
      return n;
    }
  }

  template <class Get>
  void address_of(Get get, std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (get(sock_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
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

  socket_t sock_;
  const ConnectionLimits& limits_;
  const std::atomic<socket_t>& listening_;
  std::array<char, 4096> buffer_{};
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool headers_read_ = true;
  std::size_t header_used_ = 0;
  Clock::time_point header_until_{};
  milliseconds waited_{0};
  bool close_ = false;
};

// The connection whose request this worker is serving, for the judge.
thread_local Connection* t_connection = nullptr;

}  // namespace

GuardedServer::GuardedServer(ConnectionLimits limits, RequestJudge judge) : limits_(limits), judge_(std::move(judge)) {
  set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (t_connection) t_connection->headers_read();
    if (!judge_(req, res)) return HandlerResponse::Unhandled;
    res.set_header("Connection", "close");
    if (t_connection) t_connection->close_after_response();
    return HandlerResponse::Handled;
  });
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  Connection connection(sock, limits_, svr_sock_);
  bool ok = true;
  for (std::size_t served = 0; served < limits_.requests_per_connection; ++served) {
    if (!connection.wait_for_request()) break;
    connection.begin_request();
    bool closed = false;
    t_connection = &connection;
    ok = process_request(connection, served + 1 == limits_.requests_per_connection, closed, nullptr);
    t_connection = nullptr;
    if (!ok || closed || connection.closing()) break;
  }
  connection.close();
  return ok;
}

}  // namespace shell
