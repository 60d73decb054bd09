#pragma once
// The tank preferences' own writer. A change of a persisted field is saved
// on it, off the UI thread, so the calls that only read never wait behind
// a flush to disk. Changes are taken in the order they came, and those that
// waited while one was being written go to disk together in the next write.
// The record changes, and the change's caller hears, only once the save
// that holds the change has finished: a failed save is the change's error
// and changes nothing.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "base/result.hpp"
#include "desktop/tank_state.hpp"
#include "platform/stoppable_thread.hpp"

namespace shell {
class App;
}

namespace desktop {

// How long the exit waits for the saves still waiting; past it the exit
// goes on without them.
inline constexpr std::chrono::milliseconds kPrefsStopWait{3000};

// Sets persisted fields of the record, nothing else.
using PersistedChange = std::function<void(TankState&)>;
// Gets the record after the change, or why it was refused or not saved.
using PersistedDone = std::function<void(const base::Result<TankState>&)>;

struct PrefsJob {
  shell::App* app = nullptr;
  PersistedChange change;
  PersistedDone done;
};

class PrefsWriter {
 public:
  PrefsWriter() = default;
  ~PrefsWriter() { (void)stop(); }
  PrefsWriter(const PrefsWriter&) = delete;
  PrefsWriter& operator=(const PrefsWriter&) = delete;

  // Queues `job`; the writer's thread starts on the first. When the writer
  // has stopped or cannot start, `job` is answered here, refused.
  void submit(PrefsJob job);
  // Writes what still waits, then ends the thread, waiting no longer than
  // `bound`; false when it was still writing then. Later jobs are refused.
  bool stop(std::chrono::milliseconds bound = kPrefsStopWait);

  // Moves the finished temporary file over the preferences file: 0 or the
  // errno of the failure. Unset: the system's rename. Set before the first
  // change.
  std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)> rename;

 private:
  struct Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<PrefsJob> jobs;
    bool stopping = false;
  };
  static void run(const std::shared_ptr<Queue>& queue);

  // Shared with the thread, which may outlive the writer once let go.
  std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
  platform::StoppableThread thread_;
};

// Saves `change` on the writer of `app`'s tank state and answers `done`
// from there (or here, when it is refused).
void submit_persisted_change(shell::App& app, PersistedChange change, PersistedDone done);
// The same, waiting for the answer: for the callers that answer at once
// (the tray, the dock side).
base::Result<TankState> change_persisted_and_wait(shell::App& app, PersistedChange change);

}  // namespace desktop
