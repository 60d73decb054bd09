/*
 * Opens the studio for the tray with force set and no selection, so an already visible studio is
 * shown again rather than hidden. Two of the tasks then send the page an event, only after the
 * opening succeeded.
 */
#include "studio/studio_tray_tasks.hpp"

#include <optional>

#include "studio/studio_commands.hpp"
#include "studio/studio_window.hpp"

namespace studio {

namespace {

void report_failure(const base::Status& status, const ErrorReporter& report) {
  // An empty reporter is skipped, since calling an empty std::function throws.
  if (!status && report) report(status.error());
}

void tell_studio(shell::App& app, const char* event) {
  (void)app.emit(event, base::Json(nullptr), shell::EmitTarget::window(kStudioLabel));
}

}  // namespace

void open_studio_from_tray(shell::App& app, const ErrorReporter& report) {
  report_failure(toggle_studio(app, std::nullopt, true), report);
}

void open_studio_with_autostart_warning(shell::App& app) {
  if (toggle_studio(app, std::nullopt, true)) tell_studio(app, "autostart-path-warning");
}

void open_studio_for_onboarding(shell::App& app, const ErrorReporter& report) {
  base::Status opened = toggle_studio(app, std::nullopt, true);
  if (opened) tell_studio(app, "onboarding-replay");
  report_failure(opened, report);
}

}  // namespace studio
