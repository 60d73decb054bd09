#include "desktop/prefs_writer.hpp"

#include <optional>
#include <string>
#include <utility>

#include "base/report.hpp"
#include "desktop/state.hpp"
#include "desktop/tank_commands.hpp"
#include "desktop/tank_prefs.hpp"
#include "shell/app.hpp"
#include "shell/invoke.hpp"

namespace desktop {
namespace {

using TankResult = base::Result<TankState>;

// Applies the changes of `jobs` to `tank` in order, as each would have
// been applied alone: one that leaves the persisted fields as they are
// changes nothing, one that changes them raises the revision. True when
// any did.
bool apply_in_order(TankState& tank, const std::vector<PrefsJob>& jobs) {
  bool changed = false;
  for (const PrefsJob& job : jobs) {
    TankState next = clone_tank_state(tank);
    job.change(next);
    if (prefs_equal(next, tank)) continue;
    next.revision += 1;
    tank = std::move(next);
    changed = true;
  }
  return changed;
}

// One save of all of `jobs` together, then the record changes and every
// job is answered. A failed save is given back with nothing changed and
// nobody answered.
base::Status save_together(const std::vector<PrefsJob>& jobs) {
  shell::App& app = *jobs.front().app;
  State& state = app.state<State>();
  TankState next = tank_state_snapshot(state);
  if (!apply_in_order(next, jobs)) {
    // Nothing to save, announce or raise.
    const TankState now = tank_state_snapshot(state);
    for (const PrefsJob& job : jobs) job.done(clone_tank_state(now));
    return base::Status::success();
  }
  auto folder = app.local_data_dir();
  if (!folder) return base::Status::failure(folder.error());
  if (base::Status saved = save_tank_prefs(folder.value(), next, state.prefs_writer.rename); !saved) return saved;
  {
    // Only this writer changes the persisted fields, so they are still as
    // the snapshot had them; what else changed meanwhile is kept.
    auto tank = tank_state_guard(state);
    (void)apply_in_order(*tank, jobs);
  }
  const TankState now = refresh_tray_and_emit(app);
  for (const PrefsJob& job : jobs) job.done(clone_tank_state(now));
  return base::Status::success();
}

void save_batch(std::vector<PrefsJob>& jobs) {
  base::Status together = save_together(jobs);
  if (together) return;
  if (jobs.size() == 1) return jobs.front().done(TankResult::failure(together.error()));
  // Each change alone then, so each caller gets the answer it would have
  // had by itself: a change that was no change is no failure.
  for (PrefsJob& job : jobs) {
    std::vector<PrefsJob> alone{std::move(job)};
    if (base::Status saved = save_together(alone); !saved) alone.front().done(TankResult::failure(saved.error()));
  }
}

}  // namespace

void PrefsWriter::submit(PrefsJob job) {
  std::unique_lock<std::mutex> lock(queue_->mutex);
  if (queue_->stopping) {
    lock.unlock();
    return job.done(TankResult::failure(std::string(shell::kQuittingError)));
  }
  if (!thread_.running()) {
    auto started = platform::start_stoppable_thread(
        "marevo-prefs", [queue = queue_](const std::shared_ptr<platform::StopFlag>&) { run(queue); });
    if (!started) {
      lock.unlock();
      return job.done(TankResult::failure(started.error()));
    }
    thread_ = std::move(started.value());
  }
  queue_->jobs.push_back(std::move(job));
  lock.unlock();
  queue_->wake.notify_one();
}

bool PrefsWriter::stop(std::chrono::milliseconds bound) {
  {
    std::lock_guard<std::mutex> lock(queue_->mutex);
    queue_->stopping = true;
  }
  queue_->wake.notify_all();
  // Started under the queue's lock and never again once stopping.
  return platform::join_at_exit(thread_, "tank settings writer", bound);
}

void PrefsWriter::run(const std::shared_ptr<Queue>& queue) {
  while (true) {
    std::vector<PrefsJob> batch;
    {
      std::unique_lock<std::mutex> lock(queue->mutex);
      queue->wake.wait(lock, [&queue] { return queue->stopping || !queue->jobs.empty(); });
      // A stop still writes what waits: those changes were asked for.
      if (queue->jobs.empty()) return;
      for (PrefsJob& job : queue->jobs) batch.push_back(std::move(job));
      queue->jobs.clear();
    }
    save_batch(batch);
  }
}

void submit_persisted_change(shell::App& app, PersistedChange change, PersistedDone done) {
  app.state<State>().prefs_writer.submit(PrefsJob{&app, std::move(change), std::move(done)});
}

base::Result<TankState> change_persisted_and_wait(shell::App& app, PersistedChange change) {
  struct Waiter {
    std::mutex mutex;
    std::condition_variable settled;
    std::optional<TankResult> result;
  };
  auto waiter = std::make_shared<Waiter>();
  submit_persisted_change(app, std::move(change), [waiter](const TankResult& result) {
    std::lock_guard<std::mutex> g(waiter->mutex);
    waiter->result.emplace(result);
    waiter->settled.notify_one();
  });
  std::unique_lock<std::mutex> lk(waiter->mutex);
  waiter->settled.wait(lk, [&] { return waiter->result.has_value(); });
  return std::move(*waiter->result);
}

}  // namespace desktop
