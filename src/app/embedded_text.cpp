/*
 * Finds an embedded asset by exact key and decompresses it; callers cannot tell a failure from an
 * empty asset.
 */
#include "app/embedded_text.hpp"

#include <utility>

#include "app/asset_table.hpp"
#include "shell/assets.hpp"

namespace app {

std::string embedded_text(std::string_view key) {
  const shell::Asset* asset = shell::find_exact(generated_asset_table(), key);
  if (!asset) return {};
  auto text = shell::decompress_asset(*asset);
  return text ? std::move(text.value()) : std::string();
}

}  // namespace app
