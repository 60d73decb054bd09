#pragma once
// The cloud's own worker: requests run on it one after another, in the
// order they came, so a slow service never holds up the shared task
// workers. Started on the first request; stopped once, at exit, waiting for
// the running request no longer than a bound.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/stoppable_thread.hpp"

namespace cloud {

// How long an exit waits for the request on the wire to give up. Its
// exchange is told to stop and does within about a second; past this the
// exit goes on without it.
inline constexpr std::chrono::milliseconds kCloudStopWait = platform::kExitJoinWait;

class CloudWorker {
 public:
  using Job = std::function<void()>;

  explicit CloudWorker(platform::ThreadStart start = platform::start_system_thread) : start_(std::move(start)) {}
  ~CloudWorker() { stop(); }
  CloudWorker(const CloudWorker&) = delete;
  CloudWorker& operator=(const CloudWorker&) = delete;

  // Queues `job` behind those waiting. False, with `job` dropped, when the
  // worker has stopped or its thread could not be started.
  bool submit(Job job);

  // Drops the jobs still waiting, then raises `transfers` (when given) so
  // the running job's exchange gives up, and waits for that job to end and
  // the thread with it, no longer than `bound`. False when the job was
  // still running then: its thread is let go, holding only what is its own
  // and what its job holds. Later submits are refused.
  bool stop(const std::shared_ptr<platform::StopFlag>& transfers = nullptr,
            std::chrono::milliseconds bound = kCloudStopWait);
  // True once stop has begun: a refused submit then means the exit.
  bool stopping() const;

 private:
  // Shared with the thread, which may outlive the worker once let go.
  struct Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stopping = false;
  };
  static void run(const std::shared_ptr<Queue>& queue);

  platform::ThreadStart start_;
  std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
  platform::StoppableThread thread_;
};

}  // namespace cloud
