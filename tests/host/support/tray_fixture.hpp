#pragma once
// The tank harness with the tray icon set-up creates, English texts, the
// tray commands and an autostart folder of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tray_actions.hpp"
#include "app/tray_setup.hpp"
#include "desktop/tray_commands.hpp"
#include "support/environment_guard.hpp"
#include "support/scratch_folder.hpp"
#include "support/tank_fixture.hpp"

namespace test_support {

class TrayFixture : public TankFixture {
  ScratchFolder roaming_{"marevo-tray"};
  EnvironmentGuard environment_;

 protected:
  TrayFixture() {
    environment_.set("APPDATA", roaming_.path().c_str());
    environment_.set("XDG_CONFIG_HOME", (roaming_ / "config").c_str());
    *state().language.lock() = 0;
    desktop::register_tray_commands(registry);
    app::register_tray_action_commands(registry);
    tank_window = &open_tank();
    app->listen("main", "wallpaper-error");
    auto png = app::tray_image_png();
    if (!png) ADD_FAILURE() << png.error();
    if (base::Status made = app::create_tray(*app, png.value()); !made) ADD_FAILURE() << made.error();
  }

  TestTray& tray() { return *app->test_tray("marevo"); }
  const shell::TrayMenuEntry& item(std::string_view id) {
    static const shell::TrayMenuEntry none;
    const shell::TrayMenuEntry* found = shell::find_tray_item(tray().menu, id);
    if (!found) ADD_FAILURE() << "no tray item " << id;
    return found ? *found : none;
  }
  // The user chose an item; GTK's check items flip themselves first.
  void choose(const std::string& id) {
    if (shell::TrayMenuEntry* e = shell::find_tray_item(tray().menu, id);
        e && e->kind == shell::TrayMenuEntry::Kind::Check)
      e->checked = !e->checked;
    app->choose_tray_item("marevo", id);
  }
  std::size_t menu_rebuilds() {
    std::size_t n = 0;
    for (const std::string& c : tray().calls) n += c == "set_menu";
    return n;
  }
  // Events of one name delivered since the start, in order.
  std::vector<std::string> event_names() {
    app->run_posted();
    std::vector<std::string> names;
    for (const auto& d : app->delivered()) names.push_back(d.event);
    return names;
  }
  std::vector<base::Json> errors_shown() {
    app->run_posted();
    std::vector<base::Json> found;
    for (const auto& d : app->delivered())
      if (d.event == "wallpaper-error") found.push_back(d.payload);
    return found;
  }

  TestWindow* tank_window = nullptr;
};

}  // namespace test_support
