#pragma once
// Pressing the tank into the desktop again after a start, when it was
// there when the user last chose: two timed tries from a small thread,
// each handed to the UI thread. What a try does to the tank is the
// desktop's; it comes in as a ReattachTry.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "base/guarded.hpp"
#include "platform/stoppable_thread.hpp"
#include "shell/app.hpp"

namespace wallpaper {

inline constexpr const char* kReattachThreadName = "marevo-reattach";
inline constexpr std::chrono::milliseconds kReattachDelays[] = {std::chrono::milliseconds(450),
                                                                std::chrono::milliseconds(2000)};
// How long a try is given before the next one is planned.
inline constexpr std::chrono::milliseconds kReattachGrace{250};

// Sleeps for the given time; false when the thread was asked to end.
using ReattachSleep = std::function<bool(std::chrono::milliseconds)>;
using DoneFlag = std::shared_ptr<std::atomic<bool>>;
// One try, on the UI thread; sets the flag when no further try is needed.
using ReattachTry = std::function<void(const DoneFlag&)>;

// The thread's body: each delay, then a posted try, then the grace time;
// ends after the first try that is done, or after the last one.
void wallpaper_reattach_retry(shell::App& app, const ReattachSleep& sleep, const ReattachTry& try_once);

// Starts the thread into `slot`; a thread that cannot be started means no
// re-attach, silently.
void start_reattach_thread(shell::App& app, base::Guarded<platform::StoppableThread>& slot, ReattachTry try_once);
// Asks the thread to end and joins it, waiting no longer than `bound` (see
// join_at_exit).
void stop_reattach_thread(base::Guarded<platform::StoppableThread>& slot,
                          std::chrono::milliseconds bound = platform::kExitJoinWait);

}  // namespace wallpaper
