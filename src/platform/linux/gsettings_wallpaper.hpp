#pragma once
// The desktop background as GNOME keeps it (GSettings
// "org.gnome.desktop.background"), with the screen areas of the X display
// and the background picture other X desktops publish on the root.
// Every read opens what it needs on the calling thread, never GTK, so it
// can run off the UI thread.
#include <memory>

#include "platform/wallpaper_settings.hpp"

namespace platform::linux_x11 {

std::unique_ptr<WallpaperSettings> make_gsettings_wallpaper();

}  // namespace platform::linux_x11
