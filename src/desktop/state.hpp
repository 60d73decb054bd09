#pragma once
// The desktop state, registered once at start-up and shared by the UI
// thread, the command tasks and the background threads. Each member has its
// own lock (or is atomic), but for the calls handed in before it is shared,
// which never change after; nobody holds two at once.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/guarded.hpp"
#include "base/result.hpp"
#include "catlink/fish_glass.hpp"
#include "desktop/prefs_writer.hpp"
#include "desktop/tank_state.hpp"
#include "desktop/tray_menu.hpp"
#include "platform/stoppable_thread.hpp"
#include "shell/window.hpp"
#include "wallpaper/wallpaper_session.hpp"

namespace desktop {

// The language byte that means "follow the system's UI language".
inline constexpr std::uint8_t kFollowSystemLanguage = 255;

struct State {
  base::Guarded<TankState> tank{"tank state"};
  // Saves the persisted fields of `tank`, stopped at exit.
  PrefsWriter prefs_writer;
  base::Guarded<std::optional<TrayMenu>> tray{"tray"};
  wallpaper::SessionSlot wallpaper_session{"wallpaper session"};
  // The start-up re-attach, stopped and joined at exit.
  base::Guarded<platform::StoppableThread> wallpaper_reattach{"wallpaper re-attach"};
  // Set while a tank-mode switch is under way.
  std::atomic<bool> busy{false};
  // 0..5 for a chosen language, or kFollowSystemLanguage.
  base::Guarded<std::uint8_t> language{"language", kFollowSystemLanguage};
  // The render budget plus one; 0 until it has been computed once.
  std::atomic<std::uint8_t> render_budget{0};
  // The thread that computes it, stopped and joined at exit.
  base::Guarded<platform::StoppableThread> render_budget_thread{"render budget thread"};
  // The fish count the tray's tooltip shows.
  std::atomic<std::uint8_t> tray_fish_count{0};
  base::Guarded<std::optional<std::string>> studio_selection{"studio selection"};
  // The cat-glass lock, guarding the peck sequences last seen. Taken after
  // the wallpaper session's lock, never under the tank state's.
  catlink::CatGlass cat_glass{"cat glass"};
  // Moves a shown studio beside the tank window. The studio sits above the
  // desktop, so the program's set-up hands this in once, before the state
  // is shared; unset, the studio stays where it stands.
  std::function<base::Status(shell::Window& tank, shell::Window& studio, TankTier tier)> place_studio;
};

// A copy of the tank record taken under its lock; work that goes on to
// touch windows uses this, never the lock.
inline TankState tank_state_snapshot(State& state) { return state.tank.snapshot(); }

// The lock for an in-place change of the tank record.
inline base::Guarded<TankState>::Lock tank_state_guard(State& state) { return state.tank.lock(); }

}  // namespace desktop
