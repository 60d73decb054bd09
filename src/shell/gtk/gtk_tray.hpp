#pragma once
// The desktop shell's tray icon: a GtkStatusIcon, which the desktop's system
// tray embeds (XEmbed), with a GtkMenu that opens on a right click.
#include <functional>
#include <memory>
#include <string>

#include "base/result.hpp"
#include "shell/tray.hpp"

namespace shell {

// Where the icon sends what the user did (UI thread).
struct GtkTrayEvents {
  std::function<void(const std::string& item)> on_menu;
  std::function<void(TrayClick click)> on_click;
};

// Fails when the record's image is not a PNG that decodes. The icon's window
// has no title: an icon waiting for a tray must not pass for the tank window,
// which is found by its title.
base::Result<std::unique_ptr<TrayIcon>> make_gtk_tray_icon(const TrayIconRecord& record, GtkTrayEvents events);

}  // namespace shell
