/*
 * Parks connections between requests on one epoll thread and passes those with a complete head to
 * worker threads. Accepted connections, and those workers return, enter through admit into
 * incoming_; the poller moves them to waiting_, which it alone touches while it runs, so that list
 * needs no lock. From there a connection goes to an idle worker or into ready_, or is closed by
 * expiry, failure or overflow. The mutex guards incoming_, ready_, idle_ and stopping_. Start must
 * come before the first admit, and stop joins the threads before the remaining connections are
 * dropped.
 */
#include "shell/browser/waiting_room.hpp"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

namespace shell {
namespace {

using Clock = Connection::Clock;
using std::chrono::milliseconds;

// The threads carry the program's prefix, as every thread of the host.
constexpr const char* kPollerThreadName = "marevo-http-waiting";
constexpr const char* kWorkerThreadName = "marevo-http-worker";

// After a refusal: how long the peer has to read the answer and close.
constexpr milliseconds kLinger{1000};
// The poller looks at the clock at least this often.
constexpr milliseconds kLongestPoll{1000};

}  // namespace

WaitingRoom::WaitingRoom(const ConnectionLimits& limits, Serve serve) : limits_(limits), serve_(std::move(serve)) {}

// The threads must be joined before the descriptors close, since the poller waits on both.
WaitingRoom::~WaitingRoom() {
  stop();
  if (wake_ >= 0) ::close(wake_);
  if (epoll_ >= 0) ::close(epoll_);
}

bool WaitingRoom::start() {
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (epoll_ < 0 || wake_ < 0) return false;
  epoll_event event{};
  event.events = EPOLLIN;
  // A null pointer marks the wake event; connections carry the address of their own entry.
  event.data.ptr = nullptr;
  if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event) != 0) return false;
  auto poller = platform::start_stoppable_thread(kPollerThreadName, [this](const auto&) { poll_loop(); });
  if (!poller) return false;
  poller_ = std::move(poller.value());
  for (std::size_t i = 0; i < std::max<std::size_t>(limits_.workers, 1); ++i) {
    auto worker = platform::start_stoppable_thread(kWorkerThreadName, [this](const auto&) { work_loop(); });
    if (!worker) break;  // fewer workers still serve
    workers_.push_back(std::move(worker.value()));
  }
  return true;
}

void WaitingRoom::admit(std::unique_ptr<Connection> connection) {
  {
    std::lock_guard<std::mutex> g(mutex_);
    // Returning here destroys the connection and so closes its socket; nothing would ever pick it
    // up.
    if (stopping_ || !poller_.running()) return;  // closes it
    incoming_.push_back(std::move(connection));
  }
  wake();
}

// A later call finds stopping_ set and returns, so the destructor may call this again. A worker in
// the middle of a request finishes it first, and its admit then closes the connection.
void WaitingRoom::stop() {
  {
    std::lock_guard<std::mutex> g(mutex_);
    if (stopping_) return;
    stopping_ = true;
    for (Idle* worker : idle_) worker->given_one.notify_one();
  }
  wake();
  poller_.stop_and_join();
  for (platform::StoppableThread& worker : workers_) worker.stop_and_join();
  workers_.clear();
  // Needs no lock only because the poller has been joined.
  waiting_.clear();
  std::lock_guard<std::mutex> g(mutex_);
  incoming_.clear();
  ready_.clear();
}

void WaitingRoom::wake() {
  const std::uint64_t one = 1;
  // A full counter already wakes the poller.
  (void)!::write(wake_, &one, sizeof one);
}

// The events are finished before anything else may erase entries, because each event points into
// an entry. An event erases at most its own entry, so the rest of the batch stays valid.
void WaitingRoom::poll_loop() {
  std::array<epoll_event, 64> events{};
  for (;;) {
    const int n = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), next_timeout_ms(Clock::now()));
    {
      std::lock_guard<std::mutex> g(mutex_);
      if (stopping_) return;
    }
    for (int i = 0; i < n; ++i) {
      if (events[i].data.ptr == nullptr) {
        // Reading resets the counter, which would otherwise end each wait at once. It happens
        // before incoming_ is emptied, so a connection admitted later raises a new wake.
        std::uint64_t count = 0;
        (void)!::read(wake_, &count, sizeof count);
        continue;
      }
      auto* entry = static_cast<Entries::iterator*>(events[i].data.ptr);
      // Copied out because the stored iterator lives inside the entry that is about to be erased.
      Entries::iterator it = *entry;
      if (it->lingering) {
        forget(it);  // the peer closed, or failed
      } else {
        read_from(it);
      }
    }
    take_incoming();
    close_expired(Clock::now());
    keep_within_bound();
  }
}

void WaitingRoom::take_incoming() {
  std::vector<std::unique_ptr<Connection>> taken;
  {
    std::lock_guard<std::mutex> g(mutex_);
    // Swapped out so that the socket work below runs without holding the mutex.
    taken.swap(incoming_);
  }
  const Clock::time_point now = Clock::now();
  for (std::unique_ptr<Connection>& connection : taken) {
    const bool refused = connection->closing();
    if (refused) connection->end_writing();
    waiting_.push_back(
        Waiting{std::move(connection), now, now + (refused ? kLinger : limits_.keep_alive), refused, false, {}});
    Entries::iterator it = std::prev(waiting_.end());
    // Epoll keeps the address of this field, which holds because list nodes do not move.
    it->self = it;
    // A request may be there already, or be read ahead in full.
    if (watch(it) && !refused) read_from(it);
  }
}

// On failure the entry is already erased and its connection closed, so the iterator must not be
// used after false.
bool WaitingRoom::watch(Entries::iterator it) {
  epoll_event event{};
  // A lingering peer may still be sending a body nobody reads; with EPOLLIN those bytes would wake
  // the poller again and again.
  event.events = it->lingering ? EPOLLRDHUP : EPOLLIN | EPOLLRDHUP;
  event.data.ptr = &it->self;
  if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, it->connection->socket(), &event) == 0) return true;
  waiting_.erase(it);
  return false;
}

void WaitingRoom::forget(Entries::iterator it) {
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, it->connection->socket(), nullptr);
  waiting_.erase(it);
}

void WaitingRoom::read_from(Entries::iterator it) {
  switch (it->connection->read_ahead()) {
    case Connection::Head::complete: {
      // Moved out before the erase, which would otherwise close the socket. It also leaves epoll
      // first, so the poller does not react to a socket a worker is using.
      std::unique_ptr<Connection> connection = std::move(it->connection);
      ::epoll_ctl(epoll_, EPOLL_CTL_DEL, connection->socket(), nullptr);
      waiting_.erase(it);
      hand_to_worker(std::move(connection));
      return;
    }
    case Connection::Head::too_large:
      it->connection->refuse_too_large_head();
      linger(it);
      return;
    case Connection::Head::failed:
      forget(it);
      return;
    case Connection::Head::partial:
      // The headers' deadline runs from the request's first byte.
      if (!it->started && it->connection->request_started()) {
        // Set once, so later bytes do not extend the deadline. With the defaults, a connection
        // parked at 0 s whose first byte comes at 4 s expires at 7 s instead of 5 s.
        it->started = true;
        it->deadline = Clock::now() + limits_.header_deadline;
      }
      return;
  }
}

// Until the peer has read the refusal and closed, or briefly: closing now
// would reset the connection, and the answer could be lost with it.
void WaitingRoom::linger(Entries::iterator it) {
  it->lingering = true;
  it->deadline = Clock::now() + kLinger;
  epoll_event event{};
  event.events = EPOLLRDHUP;
  event.data.ptr = &it->self;
  if (::epoll_ctl(epoll_, EPOLL_CTL_MOD, it->connection->socket(), &event) != 0) forget(it);
}

void WaitingRoom::hand_to_worker(std::unique_ptr<Connection> connection) {
  std::lock_guard<std::mutex> g(mutex_);
  // Workers empty ready_ before they go idle, under this same mutex, so connections queue only
  // while no worker is free.
  if (idle_.empty()) {
    ready_.push_back(std::move(connection));
    return;
  }
  Idle* worker = idle_.back();
  // Removed from idle_ under the lock, so a second connection cannot be given to the same worker
  // before it wakes.
  idle_.pop_back();
  worker->given = std::move(connection);
  worker->given_one.notify_one();
}

// Walks the whole list, since deadlines do not follow its order: a started request, an idle
// connection and a lingering one each have their own span.
void WaitingRoom::close_expired(Clock::time_point now) {
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    auto next = std::next(it);
    if (it->deadline <= now) forget(it);
    it = next;
  }
}

// Entries are parked in time order: the front has waited longest.
void WaitingRoom::keep_within_bound() {
  while (waiting_.size() > std::max<std::size_t>(limits_.waiting_connections, 1)) forget(waiting_.begin());
}

int WaitingRoom::next_timeout_ms(Clock::time_point now) const {
  Clock::time_point next = now + kLongestPoll;
  for (const Waiting& w : waiting_) next = std::min(next, w.deadline);
  // Never negative, because epoll_wait takes -1 as waiting without limit.
  if (next <= now) return 0;
  // Rounded up: waking a little early would only poll again at once.
  return static_cast<int>(std::chrono::ceil<milliseconds>(next - now).count());
}

void WaitingRoom::work_loop() {
  // Lives on this thread's stack while idle_ points to it, so the pointer must be gone from idle_
  // before the function returns.
  Idle me;
  for (;;) {
    std::unique_ptr<Connection> connection;
    {
      std::unique_lock<std::mutex> lk(mutex_);
      if (stopping_) return;
      if (!ready_.empty()) {
        connection = std::move(ready_.front());
        ready_.pop_front();
      } else {
        idle_.push_back(&me);
        // The condition covers spurious wakeups and a connection given before the thread runs
        // again.
        me.given_one.wait(lk, [&] { return stopping_ || me.given; });
        if (stopping_) {
          std::erase(idle_, &me);
          return;  // what it was given closes
        }
        connection = std::move(me.given);
      }
    }
    const bool open = serve_(*connection);
    // A refused connection goes back too, to linger until its peer closes. Any other that does not
    // stay open is closed as this pass ends.
    if (open || connection->closing()) admit(std::move(connection));
  }
}

}  // namespace shell
