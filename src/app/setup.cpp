#include "app/setup.hpp"

#include <filesystem>
#include <memory>
#include <span>

#include "app/error_reporter.hpp"
#include "app/legacy_migration.hpp"
#include "app/tank_window_hooks.hpp"
#include "app/tray_setup.hpp"
#include "app/writer_steps.hpp"
#include "base/fatal.hpp"
#include "base/report.hpp"
#include "catlink/sync_folder.hpp"
#include "catlink/sync_temporaries.hpp"
#include "catlink/wallet_settlement.hpp"
#include "cloud/cloud_bridge.hpp"
#include "cloud/credentials_file.hpp"
#include "desktop/autostart.hpp"
#include "desktop/host_texts.hpp"
#include "desktop/language.hpp"
#include "desktop/state.hpp"
#include "desktop/tank_commands.hpp"
#include "desktop/tank_prefs.hpp"
#include "desktop/tank_window.hpp"
#include "desktop/wallpaper_mode.hpp"
#include "economy/brush_vault/vault_commands.hpp"
#include "economy/closed_vault/closed_vault.hpp"
#include "economy/closed_vault/vault_file.hpp"
#include "economy/typing_counter/typing_counter.hpp"
#include "platform/desktop_layer.hpp"
#include "platform/files.hpp"
#include "render_budget/budget_thread.hpp"
#include "updater/program_updater.hpp"
#include "wallpaper/leave_desktop.hpp"
#include "wallpaper/wallpaper_pref.hpp"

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

using Step = base::Status (*)(Setup&);

base::Status resolve_folders(Setup& s) {
  auto local = s.app.local_data_dir();
  if (!local) return base::Status::failure(local.error());
  auto roaming = s.app.roaming_data_dir();
  if (!roaming) return base::Status::failure(roaming.error());
  s.folders = {local.value(), roaming.value()};
  return base::Status::success();
}

// Each folder of ours that does not exist yet is made from the earlier
// identity's, local first; a failure is a line on standard error and
// leaves the other folder to be tried.
base::Status migrate_earlier_identity(Setup& s) {
  const MigrationCalls calls = system_migration_calls();
  migrate_legacy_folder(s.folders.local, calls);
  migrate_legacy_folder(s.folders.roaming, calls);
  return base::Status::success();
}

// A wallet payment and the vault change it paid for that a stop came
// between are made whole, before the temporary files that tell how far
// they got are cleaned away.
base::Status settle_unfinished_payments(Setup& s) {
  catlink::settle_pending_pairs(s.app.state<closed_vault::ClosedVault>(), catlink::sync_dir(),
                                catlink::system_settlement_calls());
  return base::Status::success();
}

// What saves killed mid-write left behind in the folders we write.
base::Status remove_stale_temporaries(Setup& s) {
  const std::string_view targets[] = {desktop::kTankPrefsFileName, desktop::kLanguageFileName,
                                      desktop::kAutostartFileName, wallpaper::kWallpaperPrefFileName,
                                      cloud::kCredentialsFileName};
  platform::remove_stale_temporary_files(s.folders.local, targets);
  closed_vault::remove_stale_vault_temporaries(s.app.state<closed_vault::ClosedVault>());
  catlink::remove_stale_settlement_temporaries(s.app.state<closed_vault::ClosedVault>());
  if (auto sync = catlink::sync_dir()) catlink::remove_stale_sync_temporaries(*sync);
  return base::Status::success();
}

// A vault that cannot be read or saved leaves the tank running; the vault
// commands answer the same failure later.
base::Status grant_starter(Setup& s) {
  base::Status granted = brush_vault::grant_starter(s.app.state<closed_vault::ClosedVault>());
  if (!granted) base::report_error(granted.error());
  return base::Status::success();
}

// The tier is not stored between runs: every start is the mini tank,
// windowed, orbiting; the stored preferences then apply on top.
base::Status restore_tank_state(Setup& s) {
  auto tank = desktop::tank_state_guard(s.app.state<desktop::State>());
  tank->tier = desktop::TankTier::mini;
  tank->coverage = desktop::Coverage::windowed;
  tank->view_mode = desktop::ViewMode::orbit3d;
  desktop::apply_tank_prefs_file(s.folders.local, *tank);
  return base::Status::success();
}

// A missing or unreadable choice means following the system; only an
// unreadable file is reported. The pages' confirmations and alerts speak
// the language chosen at the time they show.
base::Status read_language(Setup& s) {
  desktop::load_language_pref(s.app);
  s.app.set_dialog_texts([&app = s.app] {
    const std::uint8_t language = desktop::ui_language(app.state<desktop::State>());
    return shell::DialogTexts{std::string(desktop::ui_text(language, "ok")),
                              std::string(desktop::ui_text(language, "cancel"))};
  });
  return base::Status::success();
}

// A recorded choice is asserted again at every start, so the entry follows
// the program when it was moved; without one the entry is left alone.
base::Status apply_autostart_choice(Setup& s) {
  if (auto entry = desktop::autostart_entry_path()) {
    const std::string_view targets[] = {desktop::kAutostartEntryName};
    platform::remove_stale_temporary_files(entry->parent_path(), targets);
  }
  const std::uint8_t choice = desktop::load_autostart_pref(s.app);
  if (choice != desktop::kAutostartUnchosen) desktop::sync_autostart_registry(choice == desktop::kAutostartOn);
  return base::Status::success();
}

// Without its tray icon the program could not be reached once the tank is
// click-through or in the desktop layer.
base::Status build_tray(Setup& s) {
  base::Result<std::string> png = tray_image_png();
  if (!png) return base::Status::failure(png.error());
  return create_tray(s.app, png.value());
}

base::Status create_tank_window(Setup& s) {
  const auto& windows = s.app.context().windows;
  if (windows.empty()) base::fatal("the application configuration has no window");
  auto created = s.app.create_window(windows.front());
  if (!created) return base::Status::failure(created.error());
  s.tank = created.value();
  return base::Status::success();
}

base::Status get_tank_handle(Setup& s) {
  auto handle = s.tank->native_handle();
  if (!handle) return base::Status::failure(handle.error());
  return base::Status::success();
}

// A tank the last run left in the desktop layer (it ended without leaving
// it) becomes an ordinary top-level window before anything places it.
base::Status detach_from_desktop_parent(Setup& s) {
  auto handle = s.tank->native_handle();
  if (!handle) return base::Status::failure(handle.error());
  return wallpaper::detach_leftover_desktop_parent(s.app.state<platform::DesktopLayer>(), handle.value());
}

// The page's frame rate follows what can be seen of the tank from the start.
base::Status start_render_budget_thread(Setup& s) {
  auto handle = s.tank->native_handle();
  if (!handle) return base::Status::failure(handle.error());
  return render_budget::start_render_budget(s.app, handle.value());
}

// A program an update started waits for the one it replaces before it
// takes what only one may hold, and removes what the update left after.
base::Status note_replaced_program(Setup& s) {
  updater::note_replaced_program(s.app);
  return base::Status::success();
}

base::Status start_update_schedule(Setup& s) { return updater::start_update_schedule(s.app); }

// Created hidden, placed for the start tier, then shown.
base::Status apply_tank_mode(Setup& s) {
  const desktop::TankState tank = desktop::tank_state_snapshot(s.app.state<desktop::State>());
  return desktop::apply_tank_window_mode(s.app, *s.tank, tank.tier, tank.centered, tank.coverage);
}

// On the handle as it is now; without one set-up ends, as at its first fetch.
base::Status install_hooks(Setup& s) {
  auto handle = s.tank->native_handle();
  if (!handle) return base::Status::failure(handle.error());
  install_tank_window_hooks(s.app, handle.value());
  return base::Status::success();
}

base::Status emit_first_state(Setup& s) {
  (void)desktop::refresh_tray_and_emit(s.app);
  return base::Status::success();
}

// Without key counting the program still runs; the reason stays in the
// tray's tooltip until the next refresh.
base::Status start_key_counting(Setup& s) {
  auto& slot = s.app.state<typing_counter::KeyCounterSlot>();
  cloud::CloudBridge& bridge = s.app.state<cloud::CloudBridge>();
  typing_counter::KeyCountStart how;
  how.source = s.app.state<typing_counter::KeySourceChoice>().make();
  how.rhythm = cloud::shared_counted_rhythm(bridge);
  how.steps = program_writer_steps(s.app);
  auto started = typing_counter::start_key_counter(std::move(how));
  if (!started) {
    app::emit_wallpaper_error(s.app, started.error());
    return base::Status::success();
  }
  slot.lock()->emplace(std::move(started.value()));
  return base::Status::success();
}

// The tank goes back into the desktop when the user left it there; without
// that it simply starts as a window.
base::Status restore_wallpaper_mode(Setup& s) {
  desktop::start_wallpaper_reattach(s.app);
  return base::Status::success();
}

// In the order they run; each returns a failure only when set-up must end.
// These may run while the program an update replaces still runs.
constexpr Step kSteps[] = {
    resolve_folders,
    migrate_earlier_identity,
    settle_unfinished_payments,
    remove_stale_temporaries,
    grant_starter,
    restore_tank_state,
    read_language,
    apply_autostart_choice,
    build_tray,
    create_tank_window,
    get_tank_handle,
    detach_from_desktop_parent,
    start_render_budget_thread,
    note_replaced_program,
    start_update_schedule,
    apply_tank_mode,
};

// These need the replaced program gone: it may still hold the hotkey and
// count the same key presses for a moment.
constexpr Step kStepsOnceAlone[] = {
    install_hooks,
    emit_first_state,
    start_key_counting,
    restore_wallpaper_mode,
};

base::Status run_steps(Setup& s, std::span<const Step> steps) {
  for (Step step : steps)
    if (base::Status status = step(s); !status) return status;
  return base::Status::success();
}

}  // namespace

base::Status setup_app(shell::App& app) {
  Setup s{app, {}, nullptr};
  if (base::Status status = run_steps(s, kSteps); !status) return status;
  // The last steps run at once, or on the UI thread once the replaced
  // program has ended; a failure then ends the program as it would here.
  struct Rest {
    Setup s;
    bool deferred = false;
    base::Status result = base::Status::success();
  };
  auto rest = std::make_shared<Rest>(Rest{s});
  updater::after_replaced_program(app, [rest] {
    base::Status status = run_steps(rest->s, kStepsOnceAlone);
    if (!rest->deferred) {
      rest->result = status;
    } else if (!status) {
      base::report_error(status.error());
      (void)rest->s.app.request_exit(1);
    }
  });
  rest->deferred = true;
  return rest->result;
}

}  // namespace app
