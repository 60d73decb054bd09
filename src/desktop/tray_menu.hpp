#pragma once
// The tray menu as the host built it: the entries handed to the icon and
// the ids of the items that later refreshes change in place.
#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "shell/tray.hpp"

namespace desktop {

inline constexpr const char* kTrayIconId = "marevo";

struct TrayToggleItems {
  std::string click;
  std::string autostart;
};

struct TrayMenu {
  shell::TrayMenuEntries menu;
  std::array<std::string, 3> size_items;   // "mini", "large", "wallpaper"
  std::array<std::string, 4> light_items;  // "day", "sunset", "night", "off"
  // "attach" or "detach": which text "workerw" was built with.
  std::string workerw_text_key;
  std::size_t size_count = 0;
  bool giant_item_present = false;
  TrayToggleItems toggles;
  std::string workerw;
  // Only in the menu of the giant tank that is not in the desktop layer.
  std::optional<std::string> giant_coverage;
};

}  // namespace desktop
