#include "app/start_app.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/app_context.hpp"
#include "app/cloud_setup.hpp"
#include "app/desktop_wiring.hpp"
#include "app/embedded_text.hpp"
#include "app/error_reporter.hpp"
#include "app/run_events.hpp"
#include "app/settings.hpp"
#include "app/setup.hpp"
#include "app/tray_actions.hpp"
#include "app/update_setup.hpp"
#include "base/fatal.hpp"
#include "base/report.hpp"
#include "catlink/catlink_commands.hpp"
#include "catlink/fish_glass_report.hpp"
#include "cloud/cloud_bridge.hpp"
#include "cloud/cloud_client.hpp"
#include "cloud/cloud_commands.hpp"
#include "commands/dispatcher.hpp"
#include "desktop/autostart.hpp"
#include "desktop/desktop_calls.hpp"
#include "desktop/language.hpp"
#include "desktop/state.hpp"
#include "desktop/tank_commands.hpp"
#include "desktop/tray_commands.hpp"
#include "desktop/wallpaper_mode.hpp"
#include "economy/brush_vault/ink_rules.hpp"
#include "economy/brush_vault/vault_commands.hpp"
#include "economy/closed_vault/closed_vault.hpp"
#include "economy/typing_counter/typing_commands.hpp"
#include "economy/typing_counter/typing_counter.hpp"
#include "platform/desktop_layer.hpp"
#include "platform/executable.hpp"
#include "platform/https.hpp"
#include "platform/key_source.hpp"
#include "platform/known_folders.hpp"
#include "platform/linux/gsettings_wallpaper.hpp"
#include "platform/linux/x11_desktop_layer.hpp"
#include "platform/linux/x11_monitors.hpp"
#include "platform/local_secret.hpp"
#include "platform/message_box.hpp"
#include "platform/monitors.hpp"
#include "platform/program_handover.hpp"
#include "platform/session_state.hpp"
#include "platform/sim/scripted_message_boxes.hpp"
#include "platform/stoppable_thread.hpp"
#include "platform/threads.hpp"
#include "platform/virtual_desktop/virtual_desktop.hpp"
#include "render_budget/render_budget.hpp"
#include "shell/app.hpp"
#include "shell/own_windows.hpp"
#include "studio/external_url.hpp"
#include "studio/studio_commands.hpp"
#include "studio/studio_page_commands.hpp"
#include "studio/studio_sync.hpp"
#include "updater/update_feed.hpp"
#include "updater/update_notice.hpp"
#include "updater/updater_state.hpp"

namespace app {
namespace {

constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

// The configuration is large (the asset table, the policy hashes); it is
// built on a thread of its own with a generous stack.
shell::Context build_context() {
  std::optional<base::Result<shell::Context>> result;
  if (!platform::run_with_stack(kContextStackBytes, [&] { result.emplace(generate_app_context()); }))
    base::fatal("unable to create thread with 8MiB stack");
  if (!result || !result->ok()) {
    base::report_error("building the application configuration failed: " +
                       (result ? result->error() : std::string("no result")));
    std::exit(101);
  }
  return std::move(result->value());
}

// The maker's service host and web site: the only pages the studio opens
// in the browser.
std::vector<std::string> external_url_prefixes() {
  const Settings& settings = program_settings();
  const std::array origins{settings.service_origin, settings.site_origin};
  return studio::external_url_prefixes(origins);
}

commands::CommandRegistry build_command_registry() {
  commands::CommandRegistry registry;
  desktop::register_tank_state_commands(registry);
  desktop::register_wallpaper_attachment_commands(registry);
  catlink::register_fish_glass_commands(registry, desktop::glass_report_calls);
  desktop::register_language_commands(registry, emit_wallpaper_error);
  desktop::register_autostart_commands(registry);
  desktop::register_tray_commands(registry);
  register_tray_action_commands(registry);
  render_budget::register_render_budget_commands(registry);
  studio::register_studio_sync_commands(registry);
  studio::register_studio_window_commands(registry);
  studio::register_studio_page_commands(registry, external_url_prefixes());
  brush_vault::register_vault_commands(registry);
  typing_counter::register_typing_commands(
      registry, [](shell::App& app) { return cloud::counted_rhythm(app.state<cloud::CloudBridge>()); });
  catlink::register_catlink_commands(registry);
  cloud::register_cloud_commands(registry);
  updater::register_update_commands(registry);
  return registry;
}

// The client when the settings name a cloud service; none (and no file
// ever touched) when they do not, or when its configuration cannot be made,
// which is one line on standard error.
std::shared_ptr<cloud::CloudClient> make_program_cloud_client() {
  std::optional<base::Result<cloud::CloudConfig>> config = program_cloud_config(program_settings());
  if (!config) return nullptr;
  if (!config->ok()) {
    base::report_error("no cloud client: " + config->error());
    return nullptr;
  }
  cloud::CredentialsFile file = cloud::credentials_file_of(config->value(), platform::default_local_secret_folder());
  return std::make_shared<cloud::CloudClient>(std::move(config->value()), std::move(file));
}

shell::ShellOptions shell_options(const std::vector<std::string>& args) {
  shell::ShellOptions options;
  options.args = args;
  for (const auto& a : args) {
    if (a == "--shell=browser") options.kind = shell::ShellKind::Browser;
    if (a == "--shell=gtk") options.kind = shell::ShellKind::Gtk;
  }
  return options;
}

// The gtk shell places real windows on the X display's monitors; the
// browser shell's windows are records, placed on a virtual desktop.
std::unique_ptr<platform::Monitors> make_monitors(shell::ShellKind kind) {
  if (kind == shell::ShellKind::Browser) return platform::virtual_desktop::make_monitors();
  return platform::linux_x11::make_x11_monitors();
}

// The gtk shell's windows are real X windows, pressed into the window
// manager's below layer; the browser shell's are records, pressed into the
// virtual desktop's simulated layer.
std::unique_ptr<platform::DesktopLayer> make_desktop_layer(shell::ShellKind kind) {
  if (kind == shell::ShellKind::Browser) return platform::virtual_desktop::make_desktop_layer();
  return platform::linux_x11::make_x11_desktop_layer();
}

// The gtk shell asks the X server and the power supplies; the browser
// shell's session is the virtual desktop's.
std::unique_ptr<platform::SessionState> make_session_state(shell::ShellKind kind) {
  if (kind == shell::ShellKind::Browser) return platform::virtual_desktop::make_session_state();
  return platform::linux_x11::make_session_state();
}

// The browser shell's desktop has no wallpaper of its own: the virtual
// desktop's settings stand in for the system's.
std::unique_ptr<platform::WallpaperSettings> make_wallpaper_settings(shell::ShellKind kind) {
  if (kind == shell::ShellKind::Browser) return platform::virtual_desktop::make_wallpaper_settings();
  return platform::linux_x11::make_gsettings_wallpaper();
}

// One look at the feed with the run's settings; a stop ends its transfers.
// None in a build without an update service: there is nothing to check.
updater::FeedCheck program_update_check() {
  if (!updater::update_service(program_update_settings())) return {};
  return [](const std::shared_ptr<platform::StopFlag>& stop, const updater::StagingPlace& staging) {
    return updater::check_update_feed(updater::system_update_feed_context(program_update_settings(), staging, stop));
  };
}

// The browser shell's boxes are seen by nobody: each is answered at once,
// a question with No.
std::unique_ptr<platform::MessageBoxes> make_message_boxes(shell::ShellKind kind) {
  if (kind == shell::ShellKind::Browser) return std::make_unique<platform::sim::ScriptedMessageBoxes>();
  return platform::linux_x11::make_gtk_message_boxes();
}

// The browser shell has no desktop keyboard to listen to: its hook installs
// and counts nothing.
typing_counter::KeySourceChoice key_source_choice(shell::ShellKind kind) {
  if (kind == shell::ShellKind::Browser) return {[] { return std::shared_ptr(platform::make_silent_key_source()); }};
  return {[] { return std::shared_ptr(platform::make_xinput_key_source()); }};
}

// Development windows for checks and measurement (`--dev-window=label=page`);
// never opened unless asked for on the command line.
base::Status open_dev_windows(shell::App& app) {
  for (const auto& a : app.args()) {
    const std::string prefix = "--dev-window=";
    if (!a.starts_with(prefix)) continue;
    const std::string spec = a.substr(prefix.size());
    const auto eq = spec.find('=');
    if (eq == std::string::npos || eq == 0) return base::Status::failure("--dev-window needs label=page");
    shell::WindowRecord record;
    record.label = spec.substr(0, eq);
    record.page = spec.substr(eq + 1);
    record.title = "Marevo · " + record.label;
    auto created = app.create_window(record);
    if (!created) return base::Status::failure(created.error());
  }
  return base::Status::success();
}

}  // namespace

int start_app(const std::vector<std::string>& args) {
  base::install_fatal_handler();
  // Before any thread reads the environment: the channel on which a program
  // an update replaces waits for this one's set-up to finish.
  std::optional<platform::ReadySign> ready_sign = platform::take_ready_sign();
  // Before any thread: the HTTPS stack's process-wide set-up, and the run's
  // settings (made once, with their refusals on standard error).
  platform::start_https();
  (void)program_settings();
  // Before an update can move the file aside and the system name it ".old".
  base::Result<std::filesystem::path> program = platform::executable_path();
  brush_vault::provide_ink_catalog_module(embedded_text(brush_vault::kInkCatalogAsset));
  shell::Builder builder;
  builder.manage(typing_counter::make_key_counter_slot());
  builder.manage(make_desktop_state());
  builder.manage(closed_vault::make_closed_vault(platform::vault_env_root(), brush_vault::catalog_ink_id));
  // Set-up's first step: registered with the others, as the key counter
  // and the commands look it up.
  builder.manage(cloud::make_cloud_bridge(make_program_cloud_client()));

  const shell::ShellOptions options = shell_options(args);
  builder.manage(make_monitors(options.kind));
  builder.manage(make_desktop_layer(options.kind));
  builder.manage(make_session_state(options.kind));
  builder.manage(make_wallpaper_settings(options.kind));
  builder.manage(std::make_unique<typing_counter::KeySourceChoice>(key_source_choice(options.kind)));
  builder.manage(make_message_boxes(options.kind));
  auto updater_state =
      updater::make_updater_state(args, std::move(program), program_update_check(), emit_wallpaper_error);
  if (updater_state->after_update) *updater_state->ready_sign.lock() = std::move(ready_sign);
  builder.manage(std::move(updater_state));

  shell::Context context = build_context();

  builder.invoke_handler(commands::make_command_handler(build_command_registry()));
  auto app = builder.build(std::move(context), options);
  if (!app) {
    base::report_startup_failure(app.error());
    return 101;
  }
  shell::bind_own_windows(*app.value());
  const int code = app.value()->run(
      [](shell::App& a) {
        base::Status s = setup_app(a);
        if (!s) return s;
        return open_dev_windows(a);
      },
      on_run_event);
  // A thread let go at the exit may still reach the application's state:
  // the process ends here, without taking that state down under it.
  if (platform::threads_let_go() > 0) {
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return code;
}

}  // namespace app
