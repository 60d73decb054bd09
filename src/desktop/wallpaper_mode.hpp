#pragma once
// The tank record's side of pressing the tank into the desktop and taking
// it out: the switch held, the record, the stored choice and the
// announcement; the window's steps are the wallpaper module's.
#include "base/result.hpp"
#include "commands/dispatcher.hpp"
#include "desktop/state.hpp"
#include "desktop/tank_commands.hpp"
#include "shell/app.hpp"
#include "shell/window.hpp"
#include "wallpaper/wallpaper_reattach.hpp"

namespace desktop {

inline constexpr const char* kLargeCannotAttach = "2 阶大缸不可压入桌面壁纸。";

// Attached: presses the tank into the desktop for its tier and answers the
// new state (the current one when it is attached already). Not attached:
// takes it out when there is anything to take out.
base::Result<TankState> set_wallpaper_attachment(shell::App& app, bool attached);

// Presses `window` into the desktop layer for `tier` and stores the
// session; the tank state is the caller's to change.
base::Status attach_tank_window(shell::App& app, shell::Window& window, TankTier tier);

// The tank record after a successful attach: attached, click-through,
// desktop coverage, the giant tank immersive; revision + 1.
void mark_tank_attached(State& state);

// `set_wallpaper_attachment` and `enter_wallpaper_mode`.
void register_wallpaper_attachment_commands(commands::CommandRegistry& registry);

// Ends the session, repairs a window the desktop layer left behind (also
// when there was no session: a giant tank that is not attached), brings the
// tank forward, stores "not attached" and answers the new state. A failure
// after the session ended leaves the tank state as it was; running it
// again completes the leave.
TankResult leave_wallpaper_mode(shell::App& app);

// One re-attach try, on the UI thread. Sets `done` when the tank is attached
// (by this try or before it) or can never be (the large tier); a busy
// switch, a missing window or a failed attach leave it for the next try,
// silently.
void reattach_wallpaper_task(shell::App& app, const wallpaper::DoneFlag& done);

// At start-up: when "wallpaper-pref.json" says the tank was attached and
// the tier is not large, starts the re-attach thread into the desktop
// state's slot. A missing or unreadable choice, or a thread that cannot be
// started, means no re-attach, silently.
void start_wallpaper_reattach(shell::App& app);
// At exit: asks the thread to end and joins it, waiting no longer than
// `bound` (see join_at_exit).
void stop_wallpaper_reattach(State& state, std::chrono::milliseconds bound = platform::kExitJoinWait);

}  // namespace desktop
