/*
 * Walks the tray menu tree recursively, either to find an item by id or to write the record's
 * current state as JSON.
 */
#include "shell/tray.hpp"

#include "shell/record_tray.hpp"

namespace shell {
namespace {

// One body serves const and mutable menus. With duplicate ids the first in depth-first order wins;
// the pointer refers into the menu's own vectors, so replacing the menu invalidates it.
template <class Entries, class Entry>
Entry* find_in(Entries& menu, std::string_view id) {
  for (auto& e : menu) {
    // A submenu's own id is never compared, only those of its children.
    if (e.kind == TrayMenuEntry::Kind::Submenu) {
      if (Entry* inner = find_in<Entries, Entry>(e.children, id)) return inner;
    } else if (e.id == id) {
      return &e;
    }
  }
  return nullptr;
}

base::Json entries_json(const TrayMenuEntries& menu) {
  base::Json items = base::Json::array();
  for (const TrayMenuEntry& e : menu) {
    base::Json item{{"text", e.text}, {"enabled", e.enabled}};
    if (e.kind == TrayMenuEntry::Kind::Submenu) {
      item["items"] = entries_json(e.children);
    } else {
      item["id"] = e.id;
      // Only check items carry "checked", even when it is false.
      if (e.kind == TrayMenuEntry::Kind::Check) item["checked"] = e.checked;
    }
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace

const TrayMenuEntry* find_tray_item(const TrayMenuEntries& menu, std::string_view id) {
  return find_in<const TrayMenuEntries, const TrayMenuEntry>(menu, id);
}

TrayMenuEntry* find_tray_item(TrayMenuEntries& menu, std::string_view id) {
  return find_in<TrayMenuEntries, TrayMenuEntry>(menu, id);
}

base::Json RecordTray::to_json() const {
  return base::Json{{"id", id()}, {"tooltip", tooltip}, {"menu", entries_json(menu)}};
}

}  // namespace shell
