#pragma once
// The notification-area icon and its menu. Every method runs on the UI
// thread. Items are addressed by their ids; a menu is replaced whole by
// set_menu and otherwise changed item by item.
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace shell {

struct TrayMenuEntry {
  enum class Kind { Item, Check, Submenu };
  Kind kind = Kind::Item;
  std::string id;  // what the menu handler gets; submenus have none
  std::string text;
  bool enabled = true;
  bool checked = false;                 // check items
  std::vector<TrayMenuEntry> children;  // submenus
};
using TrayMenuEntries = std::vector<TrayMenuEntry>;

// What a click on the icon was. The left button counts on its release.
enum class TrayClick { LeftRelease, LeftDouble, Other };

struct TrayIconRecord {
  std::string id;
  std::string png;  // the image, 32 x 32
  std::string tooltip;
  TrayMenuEntries menu;
  // The platform opens the menu on a right click; a left click opens it
  // only when this is set.
  bool menu_on_left_click = false;
};

class TrayIcon {
 public:
  explicit TrayIcon(std::string id) : id_(std::move(id)) {}
  virtual ~TrayIcon() = default;
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  const std::string& id() const { return id_; }

  virtual base::Status set_menu(const TrayMenuEntries& menu) = 0;
  virtual base::Status set_tooltip(const std::string& text) = 0;
  // An id that is not in the menu fails.
  virtual base::Status set_item_text(std::string_view item, const std::string& text) = 0;
  virtual base::Status set_item_enabled(std::string_view item, bool enabled) = 0;
  // A check item the user chose keeps the state the host last set until
  // the host sets it again: the host decides what is checked.
  virtual base::Status set_item_checked(std::string_view item, bool checked) = 0;

 private:
  std::string id_;
};

// Finds an item (not a submenu) by id, depth first.
const TrayMenuEntry* find_tray_item(const TrayMenuEntries& menu, std::string_view id);
TrayMenuEntry* find_tray_item(TrayMenuEntries& menu, std::string_view id);

}  // namespace shell
