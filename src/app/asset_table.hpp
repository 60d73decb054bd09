#pragma once
// The embedded web assets, generated at build time by tools/gen-assets.mjs
// from web/ and the vendored libraries.
#include "shell/context.hpp"

namespace app {

const shell::AssetTable& generated_asset_table();

// The default window icon (PNG, Brotli-compressed like the assets). Kept
// out of the table, so no page can fetch it.
const shell::Asset& generated_default_icon();

// The tray image (a 32 x 32 PNG, compressed the same way), also kept out of
// the table.
const shell::Asset& generated_tray_icon();

}  // namespace app
