#pragma once
#include <optional>

#include "base/guarded.hpp"

namespace wallpaper {

// The record of the tank window pressed into the desktop layer.
struct WallpaperSession {};

// Where the session is kept (in the desktop state): present exactly while
// the tank is attached.
using SessionSlot = base::Guarded<std::optional<WallpaperSession>>;

}  // namespace wallpaper
