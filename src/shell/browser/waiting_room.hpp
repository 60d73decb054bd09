#pragma once
// Where the browser shell's connections wait for their next request: one
// thread polls them all, and only a connection whose request line and
// headers have arrived goes to a worker. Connections refused on their
// headers linger here too, briefly, until their peers close.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/stoppable_thread.hpp"
#include "shell/browser/connection.hpp"

namespace shell {

class WaitingRoom {
 public:
  // Serves the request of a connection; answers whether it stays open.
  using Serve = std::function<bool(Connection&)>;

  WaitingRoom(const ConnectionLimits& limits, Serve serve);
  ~WaitingRoom();
  WaitingRoom(const WaitingRoom&) = delete;
  WaitingRoom& operator=(const WaitingRoom&) = delete;

  // Starts the poller and the workers; false when the system refuses them.
  bool start();
  // Takes a connection in, from any thread, without waiting.
  void admit(std::unique_ptr<Connection> connection);
  // Closes every waiting connection and ends the threads once the requests
  // in progress have ended.
  void stop();

 private:
  struct Waiting {
    std::unique_ptr<Connection> connection;
    Connection::Clock::time_point since;     // parked; the eldest goes first when full
    Connection::Clock::time_point deadline;  // then it is closed
    bool lingering = false;                  // refused: waits for the peer to close
    bool started = false;                    // a byte of its request has come
    std::list<Waiting>::iterator self;       // for the poller's events
  };
  using Entries = std::list<Waiting>;

  void poll_loop();
  void work_loop();
  void take_incoming();
  bool watch(Entries::iterator entry);
  void forget(Entries::iterator entry);
  void read_from(Entries::iterator entry);
  void linger(Entries::iterator entry);
  void hand_to_worker(std::unique_ptr<Connection> connection);
  void close_expired(Connection::Clock::time_point now);
  void keep_within_bound();
  int next_timeout_ms(Connection::Clock::time_point now) const;
  void wake();

  const ConnectionLimits& limits_;
  Serve serve_;
  int epoll_ = -1;
  int wake_ = -1;

  // The poller's own.
  Entries waiting_;

  // A worker waiting for a connection.
  struct Idle {
    std::condition_variable given_one;
    std::unique_ptr<Connection> given;
  };

  std::mutex mutex_;
  std::vector<std::unique_ptr<Connection>> incoming_;
  std::deque<std::unique_ptr<Connection>> ready_;  // while every worker is busy
  // The worker idle last is woken first: a page's calls one after another
  // stay on one thread and its memory, instead of spreading over all.
  std::vector<Idle*> idle_;
  bool stopping_ = false;

  platform::StoppableThread poller_;
  std::vector<platform::StoppableThread> workers_;
};

}  // namespace shell
