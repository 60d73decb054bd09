/*
 * Ends the wallpaper session and turns the tank window back into an ordinary one of its tier. The
 * session is closed first, then click-through is switched off, then the parent and styles are
 * repaired where needed, and only then are the preference and the tank record changed. A step that
 * reports a failure before that point returns early, so the record keeps its old values.
 */
#include "desktop/wallpaper_leave.hpp"

#include "desktop/desktop_calls.hpp"
#include "desktop/state.hpp"
#include "desktop/tank_mode_switch.hpp"
#include "desktop/tank_window.hpp"
#include "platform/desktop_layer.hpp"
#include "wallpaper/leave_desktop.hpp"
#include "wallpaper/physical_pixels.hpp"
#include "wallpaper/wallpaper_pref.hpp"

namespace desktop {

namespace {

using platform::DesktopLayer;
using platform::WindowHandle;
using wallpaper::os_failure;

// Style bits a child of the desktop layer has and an ordinary window may not.
constexpr std::uint64_t kKeepAllButChildAndPopup = 0x3FFFFFFF;
// Complement of 0x08000020: clears the no-activate bit 0x08000000 and the transparent bit 0x20,
// and keeps the other low 32 bits.
constexpr std::uint64_t kDropNoActivateAndTransparent = 0xF7FFFFDF;
// Size, position, order and activation stay as they are; the frame-changed flag makes Windows
// apply the edited style bits.
constexpr std::uint32_t kRefreshFrame = platform::kPosNoSize | platform::kPosNoMove | platform::kPosNoZOrder |
                                        platform::kPosNoActivate | platform::kPosFrameChanged;

// The coverage for the window once it is out: the work area for the wallpaper tier, windowed for
// the others.
Coverage detached_coverage(TankTier tier) {
  return tier == TankTier::wallpaper ? Coverage::workarea : Coverage::windowed;
}

// Makes the window an interactive top-level one again, whatever the desktop
// layer (or a restore that could not finish) left on it.
base::Status repair_window(shell::App& app, shell::Window& window, WindowHandle handle, const TankState& before) {
  DesktopLayer& layer = app.state<DesktopLayer>();
  auto style = layer.style(handle);
  if (!style) return base::Status::failure(os_failure(wallpaper::kStyleUpdateFailed, style.error()));
  // Only a window that is still a child needs a new parent. The style is rewritten after
  // set_parent, the order Windows asks for when a child becomes top-level.
  if (style.value() & platform::kStyleChild) {
    if (auto parent = layer.set_parent(handle, 0); parent.failed())
      return base::Status::failure(os_failure(wallpaper::kSetParentFailed, parent.last_error));
    // The mask clears the two highest of the 32 style bits before popup is set: 0x56000000 becomes
    // 0x16000000, then gains the popup bit.
    if (auto written = layer.set_style(handle, (style.value() & kKeepAllButChildAndPopup) | platform::kStylePopup);
        written.failed())
      return base::Status::failure(os_failure(wallpaper::kStyleUpdateFailed, written.last_error));
  }
  (void)layer.enable_window(handle, true);
  auto ex_style = layer.ex_style(handle);
  if (!ex_style) return base::Status::failure(os_failure(wallpaper::kStyleUpdateFailed, ex_style.error()));
  if (auto written = layer.set_ex_style(handle, ex_style.value() & kDropNoActivateAndTransparent); written.failed())
    return base::Status::failure(os_failure(wallpaper::kStyleUpdateFailed, written.last_error));
  // The insert position and the four zeros are ignored because of the flags; the call is here for
  // the frame refresh.
  if (auto refreshed = layer.set_window_pos(handle, platform::kInsertTop, 0, 0, 0, 0, kRefreshFrame); !refreshed)
    return base::Status::failure(os_failure(kRefreshStylesFailed, refreshed.error()));
  (void)layer.show_window(handle, platform::kShowRestore);
  // Comes last because the tier's size and place are meant for a top-level window, which the steps
  // above restore.
  return apply_tank_window_mode(app, window, before.tier, before.centered, detached_coverage(before.tier));
}

}  // namespace

TankResult leave_wallpaper_mode(shell::App& app) {
  State& state = app.state<State>();
  auto busy = TankModeSwitch::begin(state);
  if (!busy) return TankResult::failure(busy.error());
  auto window = main_window(app);
  if (!window) return TankResult::failure(window.error());
  // Taken while the switch is held. The later steps use this copy, since the record itself changes
  // only at the end.
  const TankState before = tank_state_snapshot(state);

  if (base::Status closed = wallpaper::close_wallpaper_session(app, state.wallpaper_session, state.cat_glass, false);
      !closed)
    return TankResult::failure(closed.error());
  // Clicks are given back for every tier, also when the repair below is skipped.
  if (base::Status s = window.value()->set_ignore_cursor(false); !s) return TankResult::failure(s.error());
  auto handle = window.value()->native_handle();
  if (!handle) return TankResult::failure(handle.error());

  // An attached mini tank was given back whole by its session; every other
  // window may still carry the desktop layer's parent and styles.
  if (!(before.tier == TankTier::mini && before.attached))
    if (base::Status repaired = repair_window(app, *window.value(), handle.value(), before); !repaired)
      return TankResult::failure(repaired.error());

  (void)app.state<DesktopLayer>().set_foreground_window(handle.value());
  (void)window.value()->set_focus();
  follow_tank_with_studio(app, before.tier);
  // Saved after the window steps, so a leave that failed earlier does not change what the next
  // start does.
  wallpaper::save_wallpaper_pref(app, wallpaper_pref_format(), false);
  {
    // The block drops the guard before the announcement below.
    auto tank = tank_state_guard(state);
    tank->coverage = detached_coverage(before.tier);
    tank->view_mode = ViewMode::orbit3d;
    tank->attached = false;
    tank->click_through = false;
    tank->revision += 1;
  }
  return refresh_tray_and_emit(app);
}

}  // namespace desktop
