#pragma once
// One accepted connection of the browser shell's server, as httplib reads
// and writes it: the bytes read ahead while its headers were awaited come
// first, then the socket, with the header deadline and budget of the
// request in progress.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "shell/browser/guarded_server.hpp"

namespace shell {

class Connection final : public httplib::Stream {
 public:
  using Clock = std::chrono::steady_clock;

  Connection(socket_t sock, const ConnectionLimits& limits, const std::atomic<socket_t>& listening);
  ~Connection() override;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  enum class Head { complete, partial, too_large, failed };
  // Takes what the socket holds without waiting: complete once the request
  // line and headers are all read ahead, too large past the header budget,
  // failed at the end of the stream or on an error.
  Head read_ahead();
  // Answers 431 to a request whose headers were too large, without
  // waiting, and ends writing.
  void refuse_too_large_head();
  // Whether a byte of the next request has arrived.
  bool request_started() const { return pos_ < end_; }

  void begin_request();
  void headers_read() { headers_read_ = true; }
  void close_after_response() { close_ = true; }
  bool closing() const { return close_; }
  std::size_t served = 0;
  // Read and written since the request in progress began.
  std::size_t request_bytes() const { return request_bytes_; }

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return sock_; }

  // After a refusal the peer may still be sending a body, which is never
  // read: closing at once would reset the connection and lose the answer,
  // so writing ends first and the socket closes once the peer has closed
  // too, or after a moment.
  void end_writing();

 private:
  ssize_t fill();
  bool head_buffered() const;

  socket_t sock_;
  const ConnectionLimits& limits_;
  const std::atomic<socket_t>& listening_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool headers_read_ = true;
  std::size_t header_used_ = 0;
  Clock::time_point header_until_{};
  std::chrono::milliseconds waited_{0};
  bool close_ = false;
  std::size_t request_bytes_ = 0;
};

}  // namespace shell
