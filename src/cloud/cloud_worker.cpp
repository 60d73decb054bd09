#include "cloud/cloud_worker.hpp"

#include <utility>

namespace cloud {

bool CloudWorker::submit(Job job) {
  std::unique_lock<std::mutex> lock(queue_->mutex);
  if (queue_->stopping) return false;
  if (!thread_.running()) {
    auto started = platform::start_stoppable_thread(
        "marevo-cloud", [queue = queue_](const std::shared_ptr<platform::StopFlag>&) { run(queue); }, start_);
    if (!started) return false;
    thread_ = std::move(started.value());
  }
  queue_->jobs.push_back(std::move(job));
  lock.unlock();
  queue_->wake.notify_one();
  return true;
}

bool CloudWorker::stopping() const {
  std::lock_guard<std::mutex> lock(queue_->mutex);
  return queue_->stopping;
}

bool CloudWorker::stop(const std::shared_ptr<platform::StopFlag>& transfers, std::chrono::milliseconds bound) {
  std::deque<Job> dropped;
  {
    std::lock_guard<std::mutex> lock(queue_->mutex);
    queue_->stopping = true;
    dropped.swap(queue_->jobs);
  }
  queue_->wake.notify_all();
  // Outside the lock: a dropped job may answer its caller as it goes.
  dropped.clear();
  // Only now, so no job behind the running one starts a doomed exchange.
  if (transfers) transfers->raise();
  // The thread is started under the queue's lock and never again once
  // stopping, so it is read here alone.
  return thread_.stop_and_join_within(bound);
}

void CloudWorker::run(const std::shared_ptr<Queue>& queue) {
  while (true) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(queue->mutex);
      queue->wake.wait(lock, [&queue] { return queue->stopping || !queue->jobs.empty(); });
      if (queue->stopping) return;
      job = std::move(queue->jobs.front());
      queue->jobs.pop_front();
    }
    job();
  }
}

}  // namespace cloud
