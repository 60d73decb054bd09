#pragma once
// The tank page's reports of its fish at the glass, written for the cat
// application as "fish-glass.json". Where the tank stands is the desktop's
// to know: it comes in through GlassReportCalls.
#include <functional>
#include <optional>

#include "base/result.hpp"
#include "catlink/fish_glass.hpp"
#include "commands/dispatcher.hpp"
#include "platform/desktop_layer.hpp"
#include "shell/app.hpp"

namespace catlink {

// Where the tank stands for one report: its window's client rectangle in
// physical pixels, and the mini tank's glass while it is attached.
struct TankPlace {
  PixelRect client;
  std::optional<PixelRect> attached_glass;
};

// What a report reads outside the cat link.
struct GlassReportCalls {
  // The tank window's handle, read on the UI thread. Asked before any lock
  // is taken: the UI thread may be waiting on the session's lock itself.
  std::function<base::Result<platform::WindowHandle>()> tank_window;
  // Runs `write` with the place of the tank shown by `tank_window`, holding
  // the lock that keeps that place (the wallpaper session's) until it
  // returns; `write` is not run when the window's rectangle cannot be read.
  std::function<void(platform::WindowHandle tank_window, const std::function<void(const TankPlace&)>& write)>
      at_tank_place;
  // The peck sequences last seen; locked inside the place's lock.
  CatGlass* cat_glass = nullptr;
};

// Writes the record for `report` about the tank window `tank_window`:
// attached only while the place says so. Skipped without the sync folder
// or the window's rectangle; a failed write only loses this report.
void publish_fish_glass_report(const GlassReportCalls& calls, platform::WindowHandle tank_window, const Report& report,
                               const GlassSource& source);

// publish_fish_glass {report}: answers null, from any window; only the
// tank window's reports are written, with the calls `calls_of` gives for
// the application.
void register_fish_glass_commands(commands::CommandRegistry& registry,
                                  std::function<GlassReportCalls(shell::App&)> calls_of);

}  // namespace catlink
