#pragma once
// The cloud's own worker: requests run on it one after another, in the
// order they came, so a slow service never holds up the shared task
// workers. Started on the first request; stopped once, at exit.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/stoppable_thread.hpp"

namespace cloud {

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
  // the running job's exchange gives up, waits for that job to end and
  // joins the thread. Later submits are refused.
  void stop(const std::shared_ptr<platform::StopFlag>& transfers = nullptr);

 private:
  void run();

  platform::ThreadStart start_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  platform::StoppableThread thread_;
};

}  // namespace cloud
