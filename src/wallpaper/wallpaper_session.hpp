#pragma once
#include <functional>
#include <optional>

#include "base/guarded.hpp"
#include "base/result.hpp"

namespace wallpaper {

// The record of the tank window pressed into the desktop layer.
struct WallpaperSession {
  // Gives the tank window back what pressing it into the desktop layer
  // took (not shown again when `keep_hidden`); empty when there is nothing
  // to give back.
  std::function<base::Status(bool keep_hidden)> restore_placement;
};

// Where the session is kept (in the desktop state): present exactly while
// the tank is attached.
using SessionSlot = base::Guarded<std::optional<WallpaperSession>>;

}  // namespace wallpaper
