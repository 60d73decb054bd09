#pragma once
// The records of calls the desktop hands the subsystems below it, which
// may not see the desktop state, the tank record or its windows.
#include "catlink/fish_glass_report.hpp"
#include "shell/app.hpp"
#include "wallpaper/wallpaper_pref.hpp"

namespace desktop {

// The tank window ("main"), the wallpaper session's view of where it stands
// (attached only while the mini tank is in the desktop with its watcher
// running) and the cat-glass lock, all of the application's desktop state.
catlink::GlassReportCalls glass_report_calls(shell::App& app);

// "wallpaper-pref.json" in the form of "autostart.json": {"enabled": bool},
// read through parse_autostart_pref and bounded as the autostart files are.
wallpaper::WallpaperPrefFormat wallpaper_pref_format();

}  // namespace desktop
