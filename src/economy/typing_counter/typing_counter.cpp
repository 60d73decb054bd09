/*
 * Starts and stops the two key-counting threads and ties them together. The hook thread fills a
 * shared pending count and wakes the writer through a one-message channel; one promise reports
 * whether the hook installed, another carries the writer's last error. The hook is stopped before
 * the writer, so that the writer's final cycle can take the presses counted last. The thread
 * bodies share ownership of the counter and channel, which therefore outlive a join that gives up.
 */
#include "economy/typing_counter/typing_counter.hpp"

#include <utility>

#include "base/report.hpp"

namespace typing_counter {
namespace {

using base::Result;

// Runs on the hook thread: install, report, then count until stopped.
void key_count_hook(platform::KeySource& source, HookState state, std::promise<base::Status>& started) {
  base::Status installed = source.install();
  const bool ok = installed.ok();
  // Reported before run(), which holds this thread until the source stops, while start_key_counter
  // waits for the answer.
  started.set_value(std::move(installed));
  if (!ok) return;
  source.run([&state](const platform::KeyEvent& event) { keyboard_hook_proc(state, event); });
}

// Stops the hook, then the writer, each waited for no longer than `bound`;
// answers the writer's last error, if any. A writer let go has none yet.
std::optional<std::string> stop_threads(KeyCounter& counter, std::chrono::milliseconds bound) {
  // Stopping the source lets run() return, so the hook can be joined. The stop message after it
  // waits for room if a wake-up is still unread.
  if (counter.source) counter.source->stop();
  (void)platform::join_at_exit(counter.hook, "key count hook", bound);
  (void)counter.writer_channel.send(true);
  if (!counter.writer.running()) return std::nullopt;
  if (!platform::join_at_exit(counter.writer, "key count writer", bound)) return std::nullopt;
  try {
    // The writer has ended by now, so this does not block; a promise it left unkept throws
    // instead.
    return counter.writer_result.get();
  } catch (const std::future_error&) {
    return kWriterFailed;
  }
}

}  // namespace

KeyCounter::KeyCounter(platform::StoppableThread hook, std::shared_ptr<platform::KeySource> source,
                       WriterSender writer_channel, platform::StoppableThread writer,
                       std::future<std::optional<std::string>> writer_result)
    : hook(std::move(hook)),
      source(std::move(source)),
      writer_channel(std::move(writer_channel)),
      writer(std::move(writer)),
      writer_result(std::move(writer_result)) {}

KeyCounter::~KeyCounter() {
  if (hook.running() || writer.running()) (void)stop_threads(*this, platform::kExitJoinWait);
}

Result<KeyCounter> start_key_counter(KeyCountStart how) {
  using Out = Result<KeyCounter>;
  auto channel = std::make_shared<WriterChannel>();
  // This sender ends up in the KeyCounter and a copy goes to the hook, so the writer sees Closed
  // only after both are gone.
  WriterSender sender(channel);
  auto pending = std::make_shared<PendingPresses>(0);

  HookState state;
  state.wake_writer = sender;
  state.pending = pending;
  // Without a rhythm block the clock pointer stays null; the hook reads it only when the block is
  // set.
  if (how.rhythm) {
    state.rhythm = how.rhythm;
    state.monotonic_ms = how.monotonic_ms;
    state.start_ms = how.monotonic_ms();
  }

  // A hook thread that ends without a word breaks the promise.
  auto started = std::make_shared<std::promise<base::Status>>();
  std::future<base::Status> report = started->get_future();
  auto hook = platform::start_stoppable_thread(
      kHookThreadName,
      [source = how.source, state = std::move(state), started](const std::shared_ptr<platform::StopFlag>&) mutable {
        key_count_hook(*source, std::move(state), *started);
      },
      how.start_thread);
  // Gives up this function's share, so the promise dies with the thread body. Kept here, it would
  // leave report.get() waiting for ever if the hook ended silently.
  started.reset();
  if (!hook) return Out::failure(hook.error());
  // Stands as the error when the promise is broken and report.get() throws.
  base::Status installed = base::Status::failure(kHookNotStarted);
  try {
    installed = report.get();
  } catch (const std::future_error&) {
  }
  if (!installed) {
    hook->stop_and_join();
    return Out::failure(installed.error());
  }

  auto finished = std::make_shared<std::promise<std::optional<std::string>>>();
  std::future<std::optional<std::string>> result = finished->get_future();
  auto writer = platform::start_stoppable_thread(
      kWriterThreadName,
      [channel, pending, steps = std::move(how.steps), period = how.period,
       finished](const std::shared_ptr<platform::StopFlag>&) mutable {
        std::optional<std::string> last;
        bool ended = false;
        try {
          last = key_count_writer(*channel, *pending, steps, period);
          ended = true;
        } catch (...) {
          // Without this, a stop sent to a full channel would wait for a reader that is gone.
          channel->close_receiver();
        }
        // A writer that ended abnormally leaves the promise unkept.
        if (ended) finished->set_value(std::move(last));
      },
      how.start_thread);
  finished.reset();
  if (!writer) {
    // The hook is already running here, so its source must stop first or the join would not
    // return.
    how.source->stop();
    hook->stop_and_join();
    return Out::failure(writer.error());
  }
  return KeyCounter(std::move(hook.value()), std::move(how.source), std::move(sender), std::move(writer.value()),
                    std::move(result));
}

void stop_key_counter(KeyCounterSlot& slot, std::chrono::milliseconds bound) {
  // The slot lock is held until the threads are dealt with; a second caller waits, then finds the
  // slot empty and returns.
  auto held = slot.lock();
  std::optional<KeyCounter> taken = std::exchange(*held, std::nullopt);
  if (!taken) return;
  const std::optional<std::string> message = stop_threads(*taken, bound);
  if (message) base::report_error("could not save remaining key count: " + *message);
}

}  // namespace typing_counter
