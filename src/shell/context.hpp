#pragma once
// What the shell needs from the application before any of its code runs:
// identity, configured windows, the page policy, the command permissions,
// the embedded asset table and the settings the pages may read.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace shell {

struct WindowRecord {
  std::string label;
  std::string page;  // asset path relative to the root, e.g. "index.html"
  std::string title;
  int width = 800;  // logical pixels
  int height = 600;
  int min_width = 0;  // logical pixels; 0: no minimum
  int min_height = 0;
  std::optional<int> x;
  std::optional<int> y;
  bool visible = true;
  bool focus = true;
  bool transparent = false;
  bool decorations = true;
  bool shadow = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool resizable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool file_drop = true;
};

// One embedded file, compressed on its own with Brotli.
struct Asset {
  const char* path;  // begins with "/"
  const std::uint8_t* data;
  std::size_t size;                  // compressed
  std::size_t raw_size;              // after decompression
  const char* inline_script_hashes;  // HTML only: "'sha256-…' 'sha256-…'" or ""
};

// Sorted by path (byte order) so lookups can bisect.
struct AssetTable {
  std::span<const Asset> assets;
  std::vector<std::string> script_hashes;  // 'sha256-…' of every script file, unique
  std::string import_map_hash;             // 'sha256-…' of the tank page's inline import map
};

struct Icon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// One value the pages read from `native.settings`.
struct PageSetting {
  std::string name;
  std::string value;
};

struct Context {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string description;
  std::string package_name;
  std::vector<WindowRecord> windows;
  // Directives in order; the shell appends the table's script hashes and
  // the page's inline hashes to the script-src directive.
  std::vector<std::string> csp_directives;
  // Permission manifest: every routed command name (snake case).
  std::vector<std::string> commands;
  // Capability grants: window label -> granted commands (routed names and
  // the shell's own "plugin:…" names).
  std::map<std::string, std::vector<std::string>> grants;
  AssetTable assets;
  Icon default_icon;
  // The frozen `native.settings` of every page, in this order.
  std::vector<PageSetting> page_settings;
};

}  // namespace shell
