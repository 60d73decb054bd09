#pragma once
// The loopback HTTP server of the browser shell. Every request is judged on
// its request line and headers alone, before a byte of its body is read;
// a refused request closes its connection, so its unread body is never
// taken for the next request. The request line and headers must arrive
// within a short deadline and a byte budget, so slow or endless headers
// cost a worker only briefly.
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>

namespace shell {

struct ConnectionLimits {
  // From the first byte of a request to the end of its headers.
  std::chrono::milliseconds header_deadline{3000};
  std::size_t header_bytes = 64 * 1024;
  // Each wait for more of a body, and for room to write.
  std::chrono::milliseconds read_timeout{3000};
  std::chrono::milliseconds write_timeout{5000};
  // An idle kept-alive connection is closed after this.
  std::chrono::milliseconds keep_alive{5000};
  std::size_t requests_per_connection = 10000;
};

// Answers whether the request was refused: `res` then holds the refusal and
// the body is never read.
using RequestJudge = std::function<bool(const httplib::Request&, httplib::Response&)>;

class GuardedServer final : public httplib::Server {
 public:
  GuardedServer(ConnectionLimits limits, RequestJudge judge);

 private:
  bool process_and_close_socket(socket_t sock) override;

  ConnectionLimits limits_;
  RequestJudge judge_;
};

}  // namespace shell
