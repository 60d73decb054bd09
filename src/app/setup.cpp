#include "app/setup.hpp"

#include <cstdio>
#include <filesystem>

#include "desktop/language.hpp"
#include "desktop/state.hpp"
#include "desktop/tank_commands.hpp"
#include "desktop/tank_prefs.hpp"
#include "desktop/tank_window.hpp"
#include "economy/closed_vault.hpp"
#include "economy/vault_commands.hpp"
#include "shell/fatal.hpp"

namespace app {
namespace {

struct Folders {
  std::filesystem::path local;
  std::filesystem::path roaming;
};

// Everything the steps share while set-up runs.
struct Setup {
  shell::App& app;
  Folders folders;
  shell::Window* tank = nullptr;
};

using Step = shell::Status (*)(Setup&);

shell::Status resolve_folders(Setup& s) {
  auto local = s.app.local_data_dir();
  if (!local) return shell::Status::failure(local.error());
  auto roaming = s.app.roaming_data_dir();
  if (!roaming) return shell::Status::failure(roaming.error());
  s.folders = {local.value(), roaming.value()};
  return shell::Status::success();
}

// A vault that cannot be read or saved leaves the tank running; the vault
// commands answer the same failure later.
shell::Status grant_starter(Setup& s) {
  shell::Status granted = brush_vault::grant_starter(s.app.state<closed_vault::ClosedVault>());
  if (!granted) std::fprintf(stderr, "Marevo: %s\n", granted.error().c_str());
  return shell::Status::success();
}

// The tier is not stored between runs: every start is the mini tank,
// windowed, orbiting; the stored preferences then apply on top.
shell::Status restore_tank_state(Setup& s) {
  auto tank = desktop::tank_state_guard(s.app.state<desktop::State>());
  tank->tier = desktop::TankTier::mini;
  tank->coverage = desktop::Coverage::windowed;
  tank->view_mode = desktop::ViewMode::orbit3d;
  desktop::apply_tank_prefs_file(s.folders.local, *tank);
  return shell::Status::success();
}

// A missing or unreadable choice means following the system; nothing is
// reported.
shell::Status read_language(Setup& s) {
  desktop::load_language_pref(s.app);
  return shell::Status::success();
}

shell::Status create_tank_window(Setup& s) {
  const auto& windows = s.app.context().windows;
  if (windows.empty()) shell::fatal("the application configuration has no window");
  auto created = s.app.create_window(windows.front());
  if (!created) return shell::Status::failure(created.error());
  s.tank = created.value();
  return shell::Status::success();
}

shell::Status get_tank_handle(Setup& s) {
  auto handle = s.tank->native_handle();
  if (!handle) return shell::Status::failure(handle.error());
  return shell::Status::success();
}

// Created hidden, placed for the start tier, then shown.
shell::Status apply_tank_mode(Setup& s) {
  const desktop::TankState tank = desktop::tank_state_snapshot(s.app.state<desktop::State>());
  return desktop::apply_tank_window_mode(s.app, *s.tank, tank.tier, tank.centered, tank.coverage);
}

shell::Status emit_first_state(Setup& s) {
  (void)desktop::refresh_tray_and_emit(s.app);
  return shell::Status::success();
}

// In the order they run; each returns a failure only when set-up must end.
constexpr Step kSteps[] = {
    resolve_folders,
    grant_starter,
    restore_tank_state,
    read_language,
    create_tank_window,
    get_tank_handle,
    apply_tank_mode,
    emit_first_state,
};

}  // namespace

shell::Status setup_app(shell::App& app) {
  Setup s{app, {}, nullptr};
  for (Step step : kSteps)
    if (shell::Status status = step(s); !status) return status;
  return shell::Status::success();
}

}  // namespace app
