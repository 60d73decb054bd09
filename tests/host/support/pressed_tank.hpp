#pragma once
// The tank window pressed into the simulated desktop's WorkerW the way an
// attach leaves it, with the session an attach stores: its watcher only
// waits to be stopped. For tests of the ways out of the desktop layer.
#include <atomic>
#include <memory>

#include "desktop/state.hpp"
#include "platform/desktop_layer.hpp"
#include "platform/sim/sim_desktop_layer.hpp"
#include "platform/stoppable_thread.hpp"
#include "support/tank_fixture.hpp"
#include "wallpaper/wallpaper_session.hpp"

namespace test_support {

inline constexpr std::uint64_t kAttachedStyle = 0x5C000000;
inline constexpr std::uint64_t kAttachedExStyle = 0x080800A0;
// Where the mini tank stands in the cat corner with no cat around.
inline constexpr platform::ScreenRect kCatCornerRect{1065, 70, 1730, 1006};

struct PressedTank {
  wallpaper::SavedWindowState saved;
  std::shared_ptr<std::atomic<bool>> watcher_ended = std::make_shared<std::atomic<bool>>(false);
};

// Presses `tank` into `worker` the way an attach leaves it, on the giant
// rectangle or the mini one, and answers what the attach saved.
inline wallpaper::SavedWindowState press_window_in(platform::sim::SimDesktopLayer& sim, platform::WindowHandle tank,
                                                   platform::WindowHandle worker, platform::ScreenRect giant_rect,
                                                   bool mini, platform::ScreenRect mini_rect) {
  wallpaper::SavedWindowState s;
  s.window_rect = *sim.rect_of(tank);
  s.giant_rect = giant_rect;
  s.tank_window = tank;
  s.worker_w = worker;
  s.progman = sim.progman();
  s.style = sim.style_of(tank);
  s.ex_style = sim.ex_style_of(tank);
  s.placement = *sim.placement_of(tank);
  s.was_visible = sim.visible_of(tank);
  s.is_mini = mini;
  if (mini) s.mini_rect = mini_rect;
  sim.set_style_of(tank, kAttachedStyle);
  sim.set_ex_style_of(tank, kAttachedExStyle);
  EXPECT_FALSE(sim.set_parent(tank, worker).failed());
  sim.move_window(tank, mini ? mini_rect : giant_rect);
  return s;
}

// Presses the open tank window "main" in as the mini tank or the giant one
// and marks the tank state attached for that tier.
inline PressedTank press_tank_in(TankHarness& h, bool mini) {
  platform::sim::SimDesktopLayer& sim = h.sim_desktop();
  const platform::WindowHandle tank = h.app->window("main")->native_handle().value();
  if (!sim.target_worker()) (void)sim.send_message_timeout(sim.progman(), platform::kSpawnWorkerW, 0, 0, 1000);

  PressedTank pressed;
  pressed.saved = press_window_in(sim, tank, sim.target_worker(), {0, 0, 1920, 1080}, mini, kCatCornerRect);
  const wallpaper::SavedWindowState& s = pressed.saved;

  wallpaper::WallpaperSession session;
  auto watcher = platform::start_stoppable_thread(
      "test-watcher", [ended = pressed.watcher_ended](const std::shared_ptr<platform::StopFlag>& stop) {
        while (!stop->wait_for(std::chrono::seconds(1))) {
        }
        ended->store(true);
      });
  EXPECT_TRUE(watcher.ok()) << watcher.error();
  if (watcher) session.watcher = std::move(watcher.value());
  session.saved = s;
  *h.state().wallpaper_session.lock() = std::move(session);
  {
    auto t = desktop::tank_state_guard(h.state());
    t->tier = mini ? desktop::TankTier::mini : desktop::TankTier::wallpaper;
    t->attached = true;
    t->click_through = true;
    t->coverage = desktop::Coverage::desktop;
    if (!mini) t->view_mode = desktop::ViewMode::immersive;
  }
  sim.clear_log();
  return pressed;
}

// Ends a session a test left open, so no watcher outlives the test.
inline void drop_session(TankHarness& h) {
  auto session = h.state().wallpaper_session.lock();
  if (!session->has_value()) return;
  (*session)->watcher.stop_and_join();
  session->reset();
}

}  // namespace test_support
