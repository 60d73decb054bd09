#include "app/error_reporter.hpp"

#include <utility>

#include "base/json.hpp"
#include "base/report.hpp"

namespace app {
namespace {

void set_tooltip(shell::App& app, const std::string& message) {
  if (shell::TrayIcon* tray = app.tray_icon(kTrayIconId)) (void)tray->set_tooltip(message);
}

}  // namespace

void emit_wallpaper_error(shell::App& app, std::string message) {
  base::report_error(message);
  (void)app.emit("wallpaper-error", base::Json(message), shell::EmitTarget::window("main"));
  // The tray lives on the UI thread; a loop that is stopping drops it.
  if (app.on_ui_thread()) {
    set_tooltip(app, message);
    return;
  }
  (void)app.post([&app, message = std::move(message)] { set_tooltip(app, message); });
}

}  // namespace app
