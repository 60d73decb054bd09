#pragma once
// The window work the watcher hands to the UI thread. Each tests the stop
// flag first: a task that runs after the tank left the desktop does nothing.
#include "platform/stop_flag.hpp"
#include "shell/app.hpp"
#include "wallpaper/watcher_pass.hpp"

namespace wallpaper {

// Moves the mini tank into the corner of the cat's new box when that is
// somewhere else, then tells the page ("mini-wallpaper-rect"). Any failure
// on the way leaves the tank where it is.
void place_mini_tank_task(shell::App& app, platform::StopFlag& stop, const PlaceMiniTank& task);

// Repaints the desktop behind the tank's old and new rectangles and tells
// the page ("mini-wallpaper-rect").
void mini_tank_moved_task(shell::App& app, platform::StopFlag& stop, const MiniTankMoved& task);

void run_watcher_task(shell::App& app, platform::StopFlag& stop, const WatcherTask& task);

}  // namespace wallpaper
