/*
 * Builds the tray menu from the tank state and keeps it current. refresh_tray moves to the UI
 * thread and calls sync_tray_menu, which compares the tank with the stored menu record, rebuilds
 * if the set of items or the attach text differs, and then updates the items in place by id. The
 * record in State links these steps: without one, sync_tray_menu does nothing, and
 * rebuild_tray_menu replaces it only after the icon has taken the new menu.
 */
#include "desktop/tray.hpp"

#include <string_view>
#include <utility>

#include "desktop/autostart.hpp"
#include "desktop/host_texts.hpp"
#include "desktop/language.hpp"
#include "desktop/state.hpp"

namespace desktop {
namespace {

using Entry = shell::TrayMenuEntry;
using Kind = shell::TrayMenuEntry::Kind;

constexpr std::string_view kTooltipPrefix = "Marevo · ";
// Used both as item ids and as text keys. They must equal what tank_tier_name returns, because
// sync_tray_menu compares the two to place the check mark.
constexpr std::array<std::string_view, 3> kSizeIds{"mini", "large", "wallpaper"};

// The menu's texts come from the host's texts; a key that has none would
// give an item with no label, so building fails instead.
class MenuBuilder {
 public:
  explicit MenuBuilder(std::uint8_t language) : language_(language) {}

  Entry item(std::string_view id, std::string_view key, Kind kind = Kind::Item, bool checked = false) {
    Entry e;
    e.kind = kind;
    e.id = std::string(id);
    e.text = text(key);
    e.checked = checked;
    return e;
  }
  Entry submenu(std::string_view key, shell::TrayMenuEntries children) {
    Entry e;
    e.kind = Kind::Submenu;
    e.text = text(key);
    e.children = std::move(children);
    return e;
  }
  // Only the first key without a text is remembered, and building carries on; build_tray_menu
  // looks at missing() once at the end.
  std::string text(std::string_view key) {
    std::string_view found = ui_text(language_, key);
    if (found.empty() && missing_.empty()) missing_ = std::string(key);
    return std::string(found);
  }
  const std::string& missing() const { return missing_; }

 private:
  std::uint8_t language_;
  std::string missing_;
};

// Building and syncing both use this test and workerw_key, so they agree on when the menu's shape
// is out of date.
bool shows_giant_item(const TankState& tank) { return tank.tier == TankTier::wallpaper && !tank.attached; }
std::string_view workerw_key(const TankState& tank) { return tank.attached ? "detach" : "attach"; }

std::optional<TrayMenu> tray_record(State& state) { return state.tray.snapshot(); }

}  // namespace

std::string tray_tooltip_text(std::uint8_t language, std::uint8_t count) {
  std::string text(ui_text(language, "fish_count"));
  const std::string n = std::to_string(count);
  // Replaces every "{n}", 3 being its length. With a count of 12, "{n} / {n}" becomes "12 / 12";
  // the search resumes behind the inserted digits.
  for (std::size_t at = text.find("{n}"); at != std::string::npos; at = text.find("{n}", at + n.size()))
    text.replace(at, 3, n);
  return std::string(kTooltipPrefix) + text;
}

std::string tray_tier_tooltip_text(std::uint8_t language, TankTier tier) {
  return std::string(kTooltipPrefix) + std::string(ui_text(language, tank_tier_name(tier)));
}

base::Result<TrayMenu> build_tray_menu(const TankState& tank, std::uint8_t language) {
  MenuBuilder b(language);
  TrayMenu record;
  record.workerw_text_key = std::string(workerw_key(tank));
  record.workerw = "workerw";
  record.toggles = {"click", "autostart"};

  shell::TrayMenuEntries lights;
  for (std::size_t i = 0; i < kLightScenes.size(); ++i) {
    record.light_items[i] = std::string(kLightScenes[i]);
    // The first scene starts checked whatever the tank holds, as does the first size below;
    // sync_tray_menu sets the marks from the tank.
    lights.push_back(b.item(kLightScenes[i], kLightScenes[i], Kind::Check, i == 0));
  }
  shell::TrayMenuEntries sizes;
  for (std::size_t i = 0; i < kSizeIds.size(); ++i) {
    record.size_items[i] = std::string(kSizeIds[i]);
    sizes.push_back(b.item(kSizeIds[i], kSizeIds[i], Kind::Check, i == 0));
  }
  // Counts the tier items only. The coverage item added below is not a size, so the check loop in
  // sync_tray_menu must not reach it.
  record.size_count = kSizeIds.size();
  if (shows_giant_item(tank)) {
    sizes.push_back(b.item("giant-coverage", "cover"));
    record.giant_coverage = "giant-coverage";
    record.giant_item_present = true;
  }

  // Ids that are updated later are taken from the record itself, so the menu and the record cannot
  // name an item differently.
  record.menu = {
      b.item("studio", "studio"),
      b.item(record.workerw, record.workerw_text_key),
      b.item(record.toggles.click, "click", Kind::Check),
      b.submenu("lights", std::move(lights)),
      b.submenu("sizes", std::move(sizes)),
      b.item(record.toggles.autostart, "autostart", Kind::Check, autostart_registered()),
      b.submenu("help", {b.item("onboarding", "onboarding"), b.item("check-update", "update_check")}),
      b.item("quit", "quit"),
  };
  if (!b.missing().empty())
    return base::Result<TrayMenu>::failure("the tray menu has no text for `" + b.missing() + "`");
  return record;
}

base::Status rebuild_tray_menu(shell::App& app) {
  if (!app.on_ui_thread()) {
    std::optional<base::Status> rebuilt;
    // The lambda writes to a local by reference and the result is read right afterwards, so this
    // depends on run_on_ui_thread returning only once the lambda has run. If it reports failure,
    // `rebuilt` may be empty and is not touched.
    base::Status ran = app.run_on_ui_thread([&] { rebuilt = rebuild_tray_menu(app); });
    return ran ? *rebuilt : ran;
  }
  shell::TrayIcon* icon = app.tray_icon(kTrayIconId);
  if (!icon) return base::Status::success();
  State& state = app.state<State>();
  const std::uint8_t language = ui_language(state);
  // Takes a fresh snapshot, which may be newer than the tank a caller such as sync_tray_menu is
  // working with.
  base::Result<TrayMenu> built = build_tray_menu(tank_state_snapshot(state), language);
  if (!built) return base::Status::failure(built.error());
  // On failure the old record stays with the old menu, so the next sync still sees the mismatch.
  if (base::Status set = icon->set_menu(built->menu); !set) return set;
  // The record follows the menu the icon now shows, even if the tooltip
  // below cannot be set.
  *state.tray.lock() = std::move(built.value());
  return icon->set_tooltip(tray_tooltip_text(language, state.tray_fish_count.load()));
}

// Item states follow from tier and layer: a large tank outside the desktop layer has "workerw"
// disabled but "click" enabled, while any attached tank has "workerw" enabled, so it can be
// detached, and "click" disabled.
void sync_tray_menu(shell::App& app, const TankState& tank) {
  State& state = app.state<State>();
  std::optional<TrayMenu> record = tray_record(state);
  if (!record) return;
  if (record->giant_item_present != shows_giant_item(tank) || record->workerw_text_key != workerw_key(tank)) {
    // A failed rebuild leaves the old menu; the next refresh tries again.
    (void)rebuild_tray_menu(app);
    // The copy read earlier still describes the replaced menu, and its ids may no longer fit, so
    // the record is read again.
    record = tray_record(state);
  }
  shell::TrayIcon* icon = app.tray_icon(kTrayIconId);
  if (!record || !icon) return;

  const std::uint8_t language = ui_language(state);
  if (record->giant_coverage) {
    // The text names what a click will do, not the present state: a full-screen tank is offered
    // "uncover".
    const std::string_view key = tank.coverage == Coverage::fullscreen ? "uncover" : "cover";
    (void)icon->set_item_text(*record->giant_coverage, std::string(ui_text(language, key)));
  }
  (void)icon->set_item_enabled(record->workerw, !(tank.tier == TankTier::large && !tank.attached));
  (void)icon->set_item_enabled(record->toggles.click, !tank.attached && tank.tier != TankTier::wallpaper);
  (void)icon->set_item_checked(record->toggles.click, tank.click_through);
  (void)icon->set_item_checked(record->toggles.autostart, autostart_registered());
  // Each size is set, not just the current one, which clears the previous mark.
  for (std::size_t i = 0; i < record->size_count && i < record->size_items.size(); ++i)
    (void)icon->set_item_checked(record->size_items[i], record->size_items[i] == tank_tier_name(tank.tier));
  for (const std::string& light : record->light_items) (void)icon->set_item_checked(light, light == tank.light_mode);
}

void refresh_tray(shell::App& app, const TankState& tank) {
  // The posted lambda captures only the app: `tank` is the caller's reference and may be gone by
  // the time it runs. The caller returns before the menu has changed.
  if (!app.on_ui_thread()) {
    (void)app.post([&app] { refresh_tray(app, tank_state_snapshot(app.state<State>())); });
    return;
  }
  // The menu comes first because a rebuild sets the fish-count tooltip, which the tier's tooltip
  // then replaces.
  sync_tray_menu(app, tank);
  if (shell::TrayIcon* icon = app.tray_icon(kTrayIconId))
    (void)icon->set_tooltip(tray_tier_tooltip_text(ui_language(app.state<State>()), tank.tier));
}

}  // namespace desktop
