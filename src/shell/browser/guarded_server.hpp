#pragma once
// The loopback HTTP server of the browser shell. Every request is judged on
// its request line and headers alone, before a byte of its body is read;
// a refused request closes its connection, so its unread body is never
// taken for the next request.
//
// A worker serves only a connection whose request line and headers have
// all arrived. Until then the connection waits in one waiting room, a
// single thread polling every such socket: idle, kept-alive or slow
// connections cost a file descriptor there, never a worker. The request
// line and headers must arrive within a short deadline and a byte budget,
// and when too many connections wait, the one that has waited longest goes;
// headers past the byte budget are answered 431 and their connection closed.
//
// A request whose body or answer was large gives the memory it took back
// to the system once it is served: freed buffers would otherwise stay
// resident in the allocator's arenas, one per worker.
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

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
  // Threads serving requests whose headers have arrived.
  std::size_t workers = 8;
  // Connections waiting for their headers, over every peer: each costs a
  // file descriptor.
  std::size_t waiting_connections = 512;
  // Bytes read and written for one request from which its memory is given
  // back once it is served.
  std::size_t large_request = 1024 * 1024;
};

// Answers whether the request was refused: `res` then holds the refusal and
// the body is never read.
using RequestJudge = std::function<bool(const httplib::Request&, httplib::Response&)>;

class WaitingRoom;
class Connection;

class GuardedServer final : public httplib::Server {
 public:
  GuardedServer(ConnectionLimits limits, RequestJudge judge);
  ~GuardedServer() override;

  // Binds to a free port of `host` and listens with the system's largest
  // backlog; the port, or -1 when either is refused.
  int bind_to_free_port(const std::string& host);

 private:
  bool process_and_close_socket(socket_t sock) override;
  // Serves the request whose headers have arrived; answers whether the
  // connection stays open for another.
  bool serve_one(Connection& connection);

  ConnectionLimits limits_;
  RequestJudge judge_;
  std::unique_ptr<WaitingRoom> room_;
};

}  // namespace shell
