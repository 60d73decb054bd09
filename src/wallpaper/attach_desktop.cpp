#include "wallpaper/attach_desktop.hpp"

namespace wallpaper {

// First form: the attach replaces it.
base::Status attach_to_desktop_layer(shell::App&, SessionSlot&, WindowHandle, bool) {
  return base::Status::failure("the desktop layer cannot be entered or left in this build");
}

}  // namespace wallpaper
