/*
 * Builds the studio window on demand, then shows, places or hides it in relation to the tank.
 * Opening runs in a fixed order: get or build, restore, store the selection, set the owner, place,
 * show, focus. The first failing window step ends the call, and the steps already done stay done.
 * Showing and hiding both read a snapshot of the tank's state to choose the owner or the focus.
 */
#include "studio/studio_window.hpp"

#include <algorithm>
#include <cmath>

#include "desktop/host_texts.hpp"
#include "desktop/language.hpp"
#include "desktop/state.hpp"
#include "desktop/tank_window.hpp"
#include "studio/studio_placement.hpp"
#include "wallpaper/wallpaper_geometry.hpp"

namespace studio {

namespace {

constexpr double kNoMonitorWidth = 1160;
constexpr double kNoMonitorHeight = 760;
constexpr double kMonitorShare = 0.84;
constexpr double kMinWidth = 860;
constexpr double kMaxWidth = 1160;
constexpr double kMinHeight = 620;
constexpr double kMaxHeight = 760;

// A scale of zero makes the division below infinite or NaN, and both are refused here.
bool usable(double logical) { return std::isfinite(logical) && logical > 0; }

}  // namespace

StudioSize studio_size(const std::optional<shell::MonitorInfo>& primary) {
  // These stand in for a monitor, not for the window: the share still applies, so without a
  // monitor the studio is 974.4 by 638.4.
  double w = kNoMonitorWidth;
  double h = kNoMonitorHeight;
  if (primary) {
    const double mw = primary->rect.width / primary->scale;
    const double mh = primary->rect.height / primary->scale;
    if (usable(mw) && usable(mh)) {
      w = mw;
      h = mh;
    }
  }
  StudioSize size;
  // The share is clamped first and the monitor has the last word. 1920 by 1080 gives 1612.8 by
  // 907.2, clamped to 1160 by 760. 800 by 600 gives 672 by 504, raised to 860 by 620 and cut back
  // to 800 by 600.
  size.width = std::min(std::clamp(kMonitorShare * w, kMinWidth, kMaxWidth), w);
  size.height = std::min(std::clamp(kMonitorShare * h, kMinHeight, kMaxHeight), h);
  // On a monitor smaller than the usual minimum, the minimum shrinks too, so it never exceeds the
  // size itself.
  size.min_width = std::min(size.width, kMinWidth);
  size.min_height = std::min(size.height, kMinHeight);
  return size;
}

shell::WindowRecord studio_window_record(const StudioSize& size, std::uint8_t language) {
  using wallpaper_geometry::round_i32;
  shell::WindowRecord r;
  r.label = kStudioLabel;
  r.page = "panel.html";
  r.title = std::string(desktop::ui_text(language, "studio_title"));
  r.width = round_i32(size.width);
  r.height = round_i32(size.height);
  r.min_width = round_i32(size.min_width);
  r.min_height = round_i32(size.min_height);
  // Hidden at first, so that open_studio can set the owner and the position before anything
  // appears.
  r.visible = false;
  r.focus = false;
  r.transparent = false;
  r.decorations = false;
  r.always_on_top = false;
  r.skip_taskbar = false;
  r.resizable = true;
  r.fullscreen = false;
  r.maximized = false;
  r.file_drop = true;
  return r;
}

base::Result<shell::Window*> get_or_build_studio(shell::App& app) {
  using Fail = base::Result<shell::Window*>;
  auto tank = desktop::main_window(app);
  if (!tank) return tank;
  // An existing studio is returned as it is: size and title language are worked out only when the
  // window is created.
  if (shell::Window* studio = app.window(kStudioLabel)) return studio;
  // Both windows share the one page storage under this folder.
  auto folder = app.webview_data_dir();
  if (!folder) return Fail::failure(folder.error());
  auto primary = tank.value()->primary_monitor();
  if (!primary) return Fail::failure(primary.error());
  const std::uint8_t language = desktop::ui_language(app.state<desktop::State>());
  return app.create_window(studio_window_record(studio_size(primary.value()), language));
}

base::Status open_studio(shell::App& app, const std::optional<std::string>& selected, bool force) {
  auto built = get_or_build_studio(app);
  if (!built) return base::Status::failure(built.error());
  shell::Window& studio = *built.value();

  const bool minimized = studio.is_minimized();
  const bool has_selection = selected.has_value();
  // Only a visible, unminimised studio is toggled away. A minimised one is tested separately and
  // is restored below instead.
  if (!force && !has_selection && studio.is_visible() && !minimized) return hide_studio_window(app, studio);
  if (minimized) {
    if (base::Status s = studio.unminimize(); !s) return s;
  }

  desktop::State& state = app.state<desktop::State>();
  // Stored before the placing and showing steps, so the selection still waits for the page if one
  // of them fails.
  if (has_selection) {
    *state.studio_selection.lock() = *selected;
    // The selection waits for the page to take it even when this is lost.
    (void)app.emit("studio-select-decor", base::Json(*selected), shell::EmitTarget::window(kStudioLabel));
  }

  const desktop::TankState tank_state = desktop::tank_state_snapshot(state);
  auto tank = desktop::main_window(app);
  if (!tank) return base::Status::failure(tank.error());
  // The tank is kept above other windows in most of its forms, and the
  // window manager would keep it above the studio too: a studio that
  // belongs to the tank stands above it, in its layer, whatever the tier.
  // A tank in the desktop layer lies under everything and is no owner.
  if (base::Status s = studio.set_owner(tank_state.attached ? nullptr : tank.value()); !s) return s;
  // Placing comes before showing, so a hidden studio does not appear at its old position and then
  // jump.
  if (base::Status s = place_studio_beside_tank(*tank.value(), studio, tank_state.tier); !s) return s;
  if (base::Status s = studio.show(); !s) return s;
  return studio.set_focus();
}

base::Status hide_studio_window(shell::App& app, shell::Window& caller) {
  if (caller.label() != kStudioLabel) return base::Status::failure(kOnlyStudioHides);
  const desktop::TankState tank = desktop::tank_state_snapshot(app.state<desktop::State>());
  if (base::Status s = caller.hide(); !s) return s;
  // Only a wallpaper-tier tank that is not attached goes on to take the focus; for the others,
  // hiding is the whole job.
  if (tank.tier != desktop::TankTier::wallpaper || tank.attached) return base::Status::success();
  auto main = desktop::main_window(app);
  if (!main) return base::Status::failure(main.error());
  return main.value()->set_focus();
}

}  // namespace studio
