#pragma once
// The tank page's reports of its fish at the glass, written for the cat
// application as "fish-glass.json".
#include "catlink/fish_glass.hpp"
#include "commands/dispatcher.hpp"
#include "platform/desktop_layer.hpp"
#include "shell/app.hpp"

namespace desktop {

// Writes the record for `report` about the tank window `tank_window`:
// attached only while the mini tank is in the desktop with its watcher
// running. Holds the wallpaper session's lock throughout and the cat-glass
// lock inside it. Skipped without the sync folder or the window's
// rectangle; a failed write only loses this report.
void publish_fish_glass_report(shell::App& app, platform::WindowHandle tank_window, const catlink::Report& report,
                               const catlink::GlassSource& source);

// publish_fish_glass {report}: answers null, from any window; only the
// tank window's reports are written.
void register_fish_glass_commands(commands::CommandRegistry& registry);

}  // namespace desktop
