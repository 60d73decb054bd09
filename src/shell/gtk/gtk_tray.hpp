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

// Fails when the record's image is not a PNG that decodes. `title` names
// the icon to the tray host.
base::Result<std::unique_ptr<TrayIcon>> make_gtk_tray_icon(const TrayIconRecord& record, const std::string& title,
                                                           GtkTrayEvents events);

}  // namespace shell
