/*
 * Runs a body on a thread that is asked to end through a shared StopFlag and tells of its end
 * through a shared ThreadEnd. start_stoppable_thread gives both to the thread and to the returned
 * StoppableThread, so neither side depends on the other's lifetime for them. Stopping raises the
 * flag first and then joins, with or without a time bound; a thread that misses the bound is
 * detached and counted.
 */
#include "platform/stoppable_thread.hpp"

#include <atomic>
#include <string>
#include <system_error>
#include <utility>

#include "base/report.hpp"
#include "platform/threads.hpp"

namespace platform {
namespace {

std::atomic<int> g_let_go{0};

}  // namespace

base::Result<std::thread> start_system_thread(std::function<void()> body) {
  try {
    return std::thread(std::move(body));
  } catch (const std::system_error& e) {
    return base::Result<std::thread>::failure(e.code().message());
  }
}

StoppableThread::StoppableThread(std::thread thread, std::shared_ptr<StopFlag> stop, std::shared_ptr<ThreadEnd> end)
    : thread_(std::move(thread)), stop_(std::move(stop)), end_(std::move(end)) {}

StoppableThread& StoppableThread::operator=(StoppableThread&& other) noexcept {
  // Assigning to a std::thread that is still joinable ends the process, so the old thread is
  // stopped first; this wait has no bound.
  stop_and_join();
  thread_ = std::move(other.thread_);
  stop_ = std::move(other.stop_);
  end_ = std::move(other.end_);
  return *this;
}

void StoppableThread::request_stop() {
  if (stop_) stop_->raise();
}

bool StoppableThread::stop_requested() const { return stop_ && stop_->is_set(); }

void StoppableThread::stop_and_join() {
  request_stop();
  if (thread_.joinable()) thread_.join();
}

bool StoppableThread::stop_and_join_within(std::chrono::milliseconds bound) {
  request_stop();
  if (!thread_.joinable()) return true;
  bool ended = true;
  // std::thread has no timed join, so the bound applies to the wait for `ended`; without an `end_`
  // the join below waits as long as it takes.
  if (end_) {
    std::unique_lock<std::mutex> lock(end_->mutex);
    ended = end_->changed.wait_for(lock, bound, [this] { return end_->ended; });
  }
  if (!ended) {
    thread_.detach();
    g_let_go.fetch_add(1);
    return false;
  }
  thread_.join();
  return true;
}

base::Result<StoppableThread> start_stoppable_thread(const std::string& name, StoppableBody body,
                                                     const ThreadStart& start) {
  auto stop = std::make_shared<StopFlag>();
  auto end = std::make_shared<ThreadEnd>();
  auto thread = start([name, body = std::move(body), stop, end] {
    set_thread_name(name);
    body(stop);
    // Set under the mutex, so the change cannot fall between the waiter's test of `ended` and its
    // sleep and be missed.
    std::lock_guard<std::mutex> lock(end->mutex);
    end->ended = true;
    end->changed.notify_all();
  });
  if (!thread) return base::Result<StoppableThread>::failure(thread.error());
  return StoppableThread(std::move(thread.value()), std::move(stop), std::move(end));
}

bool join_at_exit(StoppableThread& thread, std::string_view what, std::chrono::milliseconds bound) {
  if (thread.stop_and_join_within(bound)) return true;
  say_exiting_without(what, bound);
  return false;
}

void say_exiting_without(std::string_view what, std::chrono::milliseconds bound) {
  base::report_error("the " + std::string(what) + " did not end within " + std::to_string(bound.count()) +
                     " ms; exiting without it");
}

int threads_let_go() { return g_let_go.load(); }

}  // namespace platform
