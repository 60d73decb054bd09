#pragma once
// The tray's ways into the studio. Each is the body of a task: it waits on
// the UI thread, so it runs on a task thread (or on the UI thread itself).
// A failure has no caller to answer: it goes to `report`, or nowhere.
#include <functional>
#include <string>

#include "shell/app.hpp"

namespace studio {

using ErrorReporter = std::function<void(std::string message)>;

void open_studio_from_tray(shell::App& app, const ErrorReporter& report);
// Tells the studio page to warn about autostart from a passing location.
void open_studio_with_autostart_warning(shell::App& app);
// Tells the studio page to replay the onboarding.
void open_studio_for_onboarding(shell::App& app, const ErrorReporter& report);

}  // namespace studio
