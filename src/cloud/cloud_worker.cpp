#include "cloud/cloud_worker.hpp"

#include <utility>

namespace cloud {

bool CloudWorker::submit(Job job) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (stopping_) return false;
  if (!thread_.running()) {
    auto started = platform::start_stoppable_thread(
        "marevo-cloud", [this](const std::shared_ptr<platform::StopFlag>&) { run(); }, start_);
    if (!started) return false;
    thread_ = std::move(started.value());
  }
  jobs_.push_back(std::move(job));
  lock.unlock();
  wake_.notify_one();
  return true;
}

void CloudWorker::stop(const std::shared_ptr<platform::StopFlag>& transfers) {
  std::deque<Job> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    dropped.swap(jobs_);
  }
  wake_.notify_all();
  // Outside the lock: a dropped job may answer its caller as it goes.
  dropped.clear();
  // Only now, so no job behind the running one starts a doomed exchange.
  if (transfers) transfers->raise();
  thread_.stop_and_join();
}

void CloudWorker::run() {
  while (true) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace cloud
