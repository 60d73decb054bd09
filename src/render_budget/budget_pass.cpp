#include "render_budget/budget_pass.hpp"

#include "render_budget/occlusion.hpp"
#include "render_budget/window_rules.hpp"
#include "wallpaper/client_area.hpp"
#include "wallpaper/physical_pixels.hpp"

namespace render_budget {
namespace {

catlink::CatLiveness cat_liveness(const BudgetPass& pass, std::uint64_t now_ms) {
  if (!pass.sync_folder) return {};
  return catlink::cat_window_live(*pass.sync_folder, now_ms);
}

template <class T>
std::optional<T> value_of(const platform::OsResult<T>& read) {
  return read ? std::optional<T>(read.value()) : std::nullopt;
}

// What compute_budget reads once the tank window is known to exist.
std::optional<int> measure_budget(BudgetPass& pass, std::uint64_t now_ms) {
  platform::DesktopLayer& layer = pass.layer;
  const desktop::TankState tank_state = desktop::tank_state_snapshot(pass.app.state<desktop::State>());
  const catlink::CatLiveness cat = cat_liveness(pass, now_ms);

  PassReadings r;
  r.visible = layer.is_visible(pass.tank);
  r.iconic = layer.is_iconic(pass.tank);
  r.power_mode = tank_state.power_mode;
  r.notification_state = value_of(pass.session.user_notification_state());
  if (auto early = budget_before_measuring(r)) return early;

  // Restored when the pass ends; a thread that cannot switch measures as
  // it stands.
  wallpaper::PhysicalPixelScope physical(layer);
  auto tank = wallpaper::client_rect_on_screen(layer, pass.tank);
  if (!tank) return std::nullopt;
  r.tank = tank.value();
  auto monitor = layer.monitor_nearest(*r.tank);
  if (!monitor) return std::nullopt;
  r.monitor = monitor.value().full;

  const WindowHandle root = layer.ancestor_root(pass.tank);
  const WindowHandle active = layer.foreground_window();
  const std::vector<WindowHandle> above = layer.windows_above(root, kMaxWindowsAbove);
  std::vector<WindowHandle> judged = above;
  judged.push_back(active);
  layer.read_ahead(judged);
  // The foreground window is often the one over the tank: judged once.
  const JudgedWindow foreground = judge_window(layer, root, cat, active);
  r.foreground = foreground.frame;
  r.windows_above = covering_windows_above(layer, root, cat, foreground, above);
  r.ac_line_status = value_of(pass.session.ac_line_status());
  return decide_budget(r);
}

}  // namespace

std::optional<int> compute_budget(BudgetPass& pass, std::uint64_t now_ms) {
  if (!pass.layer.is_window(pass.tank)) return std::nullopt;
  return measure_budget(pass, now_ms);
}

void publish_budget(shell::App& app, desktop::State& state, int budget) {
  const auto stored = static_cast<std::uint8_t>(budget + 1);
  if (state.render_budget.exchange(stored) == stored) return;
  // Not sent again until the budget changes, even when this fails.
  (void)app.emit(kBudgetEvent, base::Json(budget), shell::EmitTarget::window("main"));
}

PassEnd run_budget_pass(BudgetPass& pass, std::uint64_t now_ms) {
  // What the pass reads of the tank and the desktop is asked at once, and
  // dropped at its end where the rules did not need it.
  pass.layer.read_ahead({pass.tank});
  const bool gone = !pass.layer.is_window(pass.tank);
  if (!gone)
    if (auto budget = measure_budget(pass, now_ms)) publish_budget(pass.app, pass.app.state<desktop::State>(), *budget);
  pass.layer.read_ahead({});
  return gone ? PassEnd::tank_gone : PassEnd::go_on;
}

}  // namespace render_budget
