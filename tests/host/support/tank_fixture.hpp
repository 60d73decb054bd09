#pragma once
// An application with the desktop state, a simulated monitor (1920 x 1080,
// work area 1920 x 1040), the simulated desktop layer on the same screen
// (its windows include the test windows), its wallpaper settings, the
// simulated session and the tank state commands, its local data folder
// (LOCALAPPDATA) in a scratch folder of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop_wiring.hpp"
#include "commands/dispatcher.hpp"
#include "desktop/state.hpp"
#include "desktop/tank_commands.hpp"
#include "platform/monitors.hpp"
#include "platform/sim/sim_desktop_layer.hpp"
#include "platform/sim/sim_monitors.hpp"
#include "platform/sim/sim_wallpaper_settings.hpp"
#include "support/dispatch_call.hpp"
#include "support/environment_guard.hpp"
#include "support/quiet_updater.hpp"
#include "support/scratch_folder.hpp"
#include "support/silent_key_counting.hpp"
#include "support/sim_desktop.hpp"
#include "support/test_app.hpp"

namespace test_support {

class TankHarness {
  // First, so they outlast the application.
  ScratchFolder home_{"marevo-tank"};
  EnvironmentGuard environment_;

 public:
  explicit TankHarness(platform::sim::SimDesktopConfig desktop = {}) {
    environment_.set("LOCALAPPDATA", (home_ / "local").c_str());
    // The roaming folders too, so nothing reaches the user's own autostart
    // entry or sync folder.
    environment_.set("APPDATA", (home_ / "roaming").c_str());
    environment_.set("XDG_CONFIG_HOME", (home_ / "config").c_str());

    auto states = std::make_shared<shell::ManagedStates>();
    states->manage(app::make_desktop_state());
    manage_silent_key_counting(*states);
    manage_quiet_updater(*states);
    monitors = &static_cast<platform::sim::SimMonitors&>(
        states->manage<platform::Monitors>(platform::sim::make_default_monitors()));
    desktop_layer = &manage_sim_desktop(*states, std::move(desktop));
    session = &sim_session(*states);
    wallpaper_settings = &static_cast<platform::sim::SimWallpaperSettings&>(
        states->manage<platform::WallpaperSettings>(std::make_unique<platform::sim::SimWallpaperSettings>()));
    desktop::register_tank_state_commands(registry);
    app = std::make_unique<TestApp>(shell::CommandHandler{}, test_context(), states);
    bind_sim_desktop(*app);
  }
  TankHarness(const TankHarness&) = delete;
  TankHarness& operator=(const TankHarness&) = delete;
  virtual ~TankHarness() { app.reset(); }

  // Where "tank-prefs.json" goes.
  std::filesystem::path data_folder() const { return home_ / "local" / "test.marevo"; }
  desktop::State& state() { return app->state<desktop::State>(); }
  desktop::TankState tank() { return desktop::tank_state_snapshot(state()); }
  platform::sim::SimDesktopLayer& sim_desktop() { return *desktop_layer; }
  platform::sim::SimSessionState& sim_session_state() { return *session; }

  // Opens the tank window, its page listening to the tank state.
  TestWindow& open_tank() {
    TestWindow& w = app->open("main");
    app->listen("main", "tank-state-changed");
    return w;
  }

  // Runs a command's body as the dispatcher would, from `window`, and
  // waits for its answer: a change of a stored setting is answered from
  // the settings' writer.
  ReplyCapture call(const std::string& command, base::Json args = base::Json::object(),
                    const std::string& window = "main") {
    ReplyCapture reply = send(command, std::move(args), window);
    EXPECT_TRUE(reply.wait()) << command;
    return reply;
  }
  // The same without waiting for the answer.
  ReplyCapture send(const std::string& command, base::Json args = base::Json::object(),
                    const std::string& window = "main") {
    ReplyCapture reply;
    shell::Invoke invoke = make_invoke(command, std::move(args), window, reply.reply());
    EXPECT_TRUE(commands::dispatch_command(registry, *app, invoke)) << command;
    return reply;
  }

  // The tank states delivered to the pages since the last look.
  std::vector<base::Json> take_events() {
    app->run_posted();
    std::vector<base::Json> found;
    const auto all = app->delivered();
    for (std::size_t i = seen_; i < all.size(); ++i)
      if (all[i].event == "tank-state-changed") found.push_back(all[i].payload);
    seen_ = all.size();
    return found;
  }

  std::unique_ptr<TestApp> app;
  commands::CommandRegistry registry;
  platform::sim::SimMonitors* monitors = nullptr;
  platform::sim::SimDesktopLayer* desktop_layer = nullptr;
  platform::sim::SimSessionState* session = nullptr;
  platform::sim::SimWallpaperSettings* wallpaper_settings = nullptr;

 private:
  std::size_t seen_ = 0;
};

class TankFixture : public ::testing::Test, public TankHarness {};

}  // namespace test_support
