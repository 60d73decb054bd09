#include "wallpaper/detached_glass.hpp"

namespace wallpaper {

// No fish-glass record is kept yet, so there is nothing to mark detached.
void write_detached_fish_glass(shell::App&, platform::WindowHandle) {}

}  // namespace wallpaper
