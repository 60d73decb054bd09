/*
 * Takes the fish count from the tank window to the tray tooltip. The registered command reads
 * "count" and hands it on with the calling window's name; set_tray_fish_count checks both, shows
 * the number and stores it for rebuild_tray_menu to show again.
 */
#include "desktop/tray_commands.hpp"

#include <optional>

#include "commands/caller_checks.hpp"
#include "desktop/language.hpp"
#include "desktop/state.hpp"
#include "desktop/tray.hpp"

namespace desktop {

base::Status set_tray_fish_count(shell::App& app, std::string_view caller, std::uint8_t count) {
  if (count > kMaxTrayFishCount) return base::Status::failure(kInvalidFishCount);
  if (base::Status tank = commands::require_window(caller, "main", kInvalidFishCount); !tank) return tank;
  shell::TrayIcon* icon = app.tray_icon(kTrayIconId);
  // Without an icon the count is dropped, not stored, and the caller still sees success.
  if (!icon) return base::Status::success();
  State& state = app.state<State>();
  if (base::Status shown = icon->set_tooltip(tray_tooltip_text(ui_language(state), count)); !shown) return shown;
  state.tray_fish_count.store(count);
  return base::Status::success();
}

void register_tray_commands(commands::CommandRegistry& registry) {
  registry.add(
      "set_tray_fish_count",
      commands::read_then_run([](commands::ArgReader& a) { return a.uint8("count"); },
                              [](commands::CommandCall& call, std::optional<std::uint8_t> count) {
                                return commands::reply_null(set_tray_fish_count(call.app, call.window, *count));
                              }));
}

}  // namespace desktop
