#pragma once
// A tray icon that is its record alone: each operation changes a field and
// succeeds. The browser backend's tray is this one (it prints each change),
// and so are the host tests' trays, which make operations fail through
// `check`.
#include <functional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"
#include "shell/tray.hpp"

namespace shell {

class RecordTray : public TrayIcon {
 public:
  explicit RecordTray(const TrayIconRecord& r) : TrayIcon(r.id), record(r), tooltip(r.tooltip), menu(r.menu) {}

  base::Status set_menu(const TrayMenuEntries& m) override {
    return change("set_menu", [&] { menu = m; });
  }
  base::Status set_tooltip(const std::string& text) override {
    return change("set_tooltip", [&] { tooltip = text; });
  }
  base::Status set_item_text(std::string_view item, const std::string& text) override {
    return change_item("set_item_text", item, [&](TrayMenuEntry& e) { e.text = text; });
  }
  base::Status set_item_enabled(std::string_view item, bool enabled) override {
    return change_item("set_item_enabled", item, [&](TrayMenuEntry& e) { e.enabled = enabled; });
  }
  base::Status set_item_checked(std::string_view item, bool checked) override {
    return change_item("set_item_checked", item, [&](TrayMenuEntry& e) { e.checked = checked; });
  }

  // {"id", "tooltip", "menu": [{"id", "text", "enabled", "checked"?, "items"?}]}
  base::Json to_json() const;

  TrayIconRecord record;  // as created
  std::string tooltip;
  TrayMenuEntries menu;
  // Called after each change that was made.
  std::function<void(const RecordTray&)> on_change;

 protected:
  // Answers whether an operation may go ahead; tests make it fail.
  virtual base::Status check(const char* /*operation*/) { return base::Status::success(); }

 private:
  template <class F>
  base::Status change(const char* operation, F&& apply) {
    if (base::Status ok = check(operation); !ok) return ok;
    apply();
    if (on_change) on_change(*this);
    return base::Status::success();
  }
  template <class F>
  base::Status change_item(const char* operation, std::string_view item, F&& apply) {
    if (base::Status ok = check(operation); !ok) return ok;
    TrayMenuEntry* entry = find_tray_item(menu, item);
    if (!entry) return base::Status::failure("the tray menu has no item `" + std::string(item) + "`");
    apply(*entry);
    if (on_change) on_change(*this);
    return base::Status::success();
  }
};

}  // namespace shell
