/*
 * Builds the context the shell starts from, joining fixed identity strings and one window record
 * with the generated assets, the command table and the run's settings. The icon is decoded first,
 * so a failure returns before any of the context is filled. The command table feeds both the
 * context's command list and the separate list of permission names.
 */
#include "app/app_context.hpp"

#include <utility>

#include "app/asset_table.hpp"
#include "commands/command_table.hpp"
#include "platform/png_image.hpp"
#include "shell/assets.hpp"

namespace app {
namespace {

shell::WindowRecord tank_window() {
  shell::WindowRecord w;
  w.label = "main";
  w.page = "index.html";
  w.title = "Marevo";
  w.width = 634;
  w.height = 1040;
  w.visible = false;
  w.focus = false;
  w.transparent = true;
  w.decorations = false;
  w.shadow = false;
  w.always_on_top = true;
  w.skip_taskbar = true;
  w.resizable = false;
  w.fullscreen = false;
  w.maximized = false;
  w.file_drop = true;
  return w;
}

std::vector<std::string> policy_directives(const shell::AssetTable& assets, const Settings& settings) {
  std::string script_src = "script-src 'self' 'wasm-unsafe-eval'";
  // The hash lets the browser accept an inline import map, which 'self' alone would block. It is
  // appended as it stands, so it must already carry its quotes and algorithm prefix, in the form
  // 'sha256-…'.
  if (!assets.import_map_hash.empty()) script_src += " " + assets.import_map_hash;
  std::string connect_src = "connect-src 'self' blob: ipc: http://ipc.localhost";
  for (const std::string& origin : connect_origins(settings)) connect_src += " " + origin;
  // Inline style attributes are allowed, but inline style elements are not: style-src-attr
  // overrides style-src for attributes only.
  return {
      "default-src 'self'",         script_src,  "style-src 'self'",  "style-src-attr 'unsafe-inline'",
      "img-src 'self' data: blob:", connect_src, "object-src 'none'",
  };
}

}  // namespace

base::Result<shell::Icon> decode_icon(const shell::Asset& asset) {
  using Fail = base::Result<shell::Icon>;
  base::Result<std::string> png = shell::decompress_asset(asset);
  if (!png) return Fail::failure("default window icon: " + png.error());
  base::Result<platform::RgbaImage> image = platform::decode_png(png.value());
  if (!image) return Fail::failure("default window icon: " + image.error());
  return shell::Icon{image->width, image->height, std::move(image->rgba)};
}

std::vector<std::string> permission_names() {
  std::vector<std::string> names;
  for (const commands::CommandInfo& c : commands::command_table()) {
    const std::string kebab = commands::kebab_case(c.name);
    // Each command adds two neighbouring names, allow before deny: the command at index 2 fills
    // places 4 and 5.
    names.push_back("allow-" + kebab);
    names.push_back("deny-" + kebab);
  }
  return names;
}

base::Result<shell::Context> generate_app_context(const Settings& settings) {
  base::Result<shell::Icon> icon = decode_icon(generated_default_icon());
  if (!icon) return base::Result<shell::Context>::failure(icon.error());
  shell::Context context;
  context.product_name = "Marevo";
  context.version = settings.version;
  context.identifier = std::string(kAppIdentifier);
  context.description = "Marevo desktop aquarium";
  context.package_name = "marevo";
  context.windows = {tank_window()};
  context.assets = generated_asset_table();
  // The assets must be set before this line, since the policy takes the import map's hash from
  // them.
  context.csp_directives = policy_directives(context.assets, settings);
  for (const commands::CommandInfo& c : commands::command_table()) context.commands.emplace_back(c.name);
  context.grants = commands::window_grants();
  context.default_icon = std::move(icon.value());
  context.page_settings = page_settings(settings);
  return context;
}

base::Result<shell::Context> generate_app_context() { return generate_app_context(program_settings()); }

}  // namespace app
