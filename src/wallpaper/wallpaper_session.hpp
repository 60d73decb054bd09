#pragma once

namespace wallpaper {

// The record of the tank window pressed into the desktop layer.
struct WallpaperSession {};

}  // namespace wallpaper
