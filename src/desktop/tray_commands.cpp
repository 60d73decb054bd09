#include "desktop/tray_commands.hpp"

#include "app/caller_checks.hpp"
#include "desktop/state.hpp"
#include "wallpaper/leave_desktop.hpp"

namespace desktop {

namespace {
using JsonResult = base::Result<base::Json>;
}  // namespace

base::Status set_tray_fish_count(shell::App& app, std::string_view caller, std::uint8_t count) {
  if (count > kMaxTrayFishCount) return base::Status::failure(kInvalidFishCount);
  if (base::Status tank = app::require_window(caller, "main", kInvalidFishCount); !tank) return tank;
  // No tray icon exists in this build; the count waits for the tooltip.
  app.state<State>().tray_fish_count.store(count);
  return base::Status::success();
}

base::Status quit_app(shell::App& app) {
  // The tank leaves the desktop layer first; if it cannot, the program
  // keeps running rather than leave the desktop behind it.
  if (base::Status left = wallpaper::close_wallpaper_session(app, true); !left) return left;
  // Posted to the UI loop, so it runs after this call's reply.
  app.request_exit(0);
  return base::Status::success();
}

void register_tray_commands(app::CommandRegistry& registry) {
  registry.add("set_tray_fish_count", [](app::CommandCall& call) -> JsonResult {
    auto count = call.args.uint8("count");
    if (call.args.failed()) return JsonResult::failure(call.args.error());
    if (base::Status set = set_tray_fish_count(call.app, call.window, *count); !set)
      return JsonResult::failure(set.error());
    return base::Json(nullptr);
  });
  registry.add("quit_app", [](app::CommandCall& call) -> JsonResult {
    if (base::Status quit = quit_app(call.app); !quit) return JsonResult::failure(quit.error());
    return base::Json(nullptr);
  });
}

}  // namespace desktop
