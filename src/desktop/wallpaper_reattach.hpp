#pragma once
// Pressing the tank into the desktop again after a start, when it was
// there when the user last chose: two timed tries from a small thread,
// each handed to the UI thread.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "desktop/state.hpp"
#include "shell/app.hpp"

namespace desktop {

inline constexpr const char* kReattachThreadName = "marevo-reattach";
inline constexpr std::chrono::milliseconds kReattachDelays[] = {std::chrono::milliseconds(450),
                                                                std::chrono::milliseconds(2000)};
// How long a try is given before the next one is planned.
inline constexpr std::chrono::milliseconds kReattachGrace{250};

// Sleeps for the given time; false when the thread was asked to end.
using ReattachSleep = std::function<bool(std::chrono::milliseconds)>;
using DoneFlag = std::shared_ptr<std::atomic<bool>>;

// The thread's body: each delay, then a posted try, then the grace time;
// ends after the first try that is done, or after the last one.
void wallpaper_reattach_retry(shell::App& app, const ReattachSleep& sleep);

// One try, on the UI thread. Sets `done` when the tank is attached (by this
// try or before it) or can never be (the large tier); a busy switch, a
// missing window or a failed attach leave it for the next try, silently.
void reattach_wallpaper_task(shell::App& app, const DoneFlag& done);

// At start-up: when "wallpaper-pref.json" says the tank was attached and
// the tier is not large, starts the thread into the desktop state's slot.
// A missing or unreadable choice, or a thread that cannot be started, means
// no re-attach, silently.
void start_wallpaper_reattach(shell::App& app);
// At exit: asks the thread to end and joins it.
void stop_wallpaper_reattach(State& state);

}  // namespace desktop
