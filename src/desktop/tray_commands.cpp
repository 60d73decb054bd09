#include "desktop/tray_commands.hpp"

#include <optional>

#include "commands/caller_checks.hpp"
#include "desktop/state.hpp"
#include "wallpaper/leave_desktop.hpp"

namespace desktop {

base::Status set_tray_fish_count(shell::App& app, std::string_view caller, std::uint8_t count) {
  if (count > kMaxTrayFishCount) return base::Status::failure(kInvalidFishCount);
  if (base::Status tank = commands::require_window(caller, "main", kInvalidFishCount); !tank) return tank;
  // No tray icon exists in this build; the count waits for the tooltip.
  app.state<State>().tray_fish_count.store(count);
  return base::Status::success();
}

base::Status quit_app(shell::App& app) {
  // The tank leaves the desktop layer first; if it cannot, the program
  // keeps running rather than leave the desktop behind it.
  if (base::Status left = wallpaper::close_wallpaper_session(app, app.state<State>().wallpaper_session, true); !left)
    return left;
  // Posted to the UI loop, so it runs after this call's reply.
  app.request_exit(0);
  return base::Status::success();
}

void register_tray_commands(commands::CommandRegistry& registry) {
  registry.add(
      "set_tray_fish_count",
      commands::read_then_run([](commands::ArgReader& a) { return a.uint8("count"); },
                              [](commands::CommandCall& call, std::optional<std::uint8_t> count) {
                                return commands::reply_null(set_tray_fish_count(call.app, call.window, *count));
                              }));
  registry.add("quit_app", [](commands::CommandCall& call) { return commands::reply_null(quit_app(call.app)); });
}

}  // namespace desktop
