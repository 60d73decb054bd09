#pragma once
// What a mini tank that leaves the desktop tells the cat: the fish-glass
// record that says the glass is no longer in the desktop.
#include "catlink/fish_glass.hpp"
#include "platform/desktop_layer.hpp"
#include "shell/app.hpp"

namespace wallpaper {

// Writes the detached record for `tank_window` (its physical client
// rectangle, the last peck sequence) under `cat_glass`. Skipped silently
// when the sync folder or the rectangle is missing, or the write fails:
// nothing here may stop the tank from leaving.
void write_detached_fish_glass(shell::App& app, catlink::CatGlass& cat_glass, platform::WindowHandle tank_window);

}  // namespace wallpaper
