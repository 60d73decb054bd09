#include "shell/browser/guarded_server.hpp"

#include <malloc.h>
#include <unistd.h>

#include "shell/browser/connection.hpp"
#include "shell/browser/listen_backlog.hpp"
#include "shell/browser/waiting_room.hpp"

namespace shell {
namespace {

// The connection whose request this worker is serving, for the judge.
thread_local Connection* t_connection = nullptr;

// httplib's accept loop hands each socket here; it only enters the waiting
// room, so accepting never waits for a worker.
class ToTheWaitingRoom final : public httplib::TaskQueue {
 public:
  explicit ToTheWaitingRoom(WaitingRoom& room) : room_(room) {}
  void enqueue(std::function<void()> accepted) override { accepted(); }
  void shutdown() override { room_.stop(); }

 private:
  WaitingRoom& room_;
};

}  // namespace

GuardedServer::GuardedServer(ConnectionLimits limits, RequestJudge judge)
    : limits_(limits),
      judge_(std::move(judge)),
      room_(std::make_unique<WaitingRoom>(limits_, [this](Connection& c) { return serve_one(c); })) {
  set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (t_connection) t_connection->headers_read();
    if (!judge_(req, res)) return HandlerResponse::Unhandled;
    res.set_header("Connection", "close");
    if (t_connection) t_connection->close_after_response();
    return HandlerResponse::Handled;
  });
  new_task_queue = [this]() -> httplib::TaskQueue* {
    // Without its threads the room takes nothing in: each connection closes.
    (void)room_->start();
    return new ToTheWaitingRoom(*room_);
  };
}

GuardedServer::~GuardedServer() { room_->stop(); }

int GuardedServer::bind_to_free_port(const std::string& host) {
  const int port = bind_to_any_port(host);
  if (port <= 0) return -1;
  // The library listens with a backlog of five.
  if (raise_listen_backlog(svr_sock_)) return port;
  ::close(svr_sock_.exchange(INVALID_SOCKET));
  return -1;
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  room_->admit(std::make_unique<Connection>(sock, limits_, svr_sock_));
  return true;
}

bool GuardedServer::serve_one(Connection& connection) {
  connection.begin_request();
  const bool last = ++connection.served >= limits_.requests_per_connection;
  bool closed = false;
  t_connection = &connection;
  const bool ok = process_request(connection, last, closed, nullptr);
  t_connection = nullptr;
  if (connection.request_bytes() >= limits_.large_request) ::malloc_trim(0);
  return ok && !closed && !last && !connection.closing();
}

}  // namespace shell
