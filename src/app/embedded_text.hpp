#pragma once
// The text of one embedded asset, for modules that read a file the pages
// load too; start-up hands it to them.
#include <string>
#include <string_view>

namespace app {

// The bytes of the asset at `key` ("/fish-lab/ink-catalog.js"); empty when
// the table has no such entry or it cannot be decompressed.
std::string embedded_text(std::string_view key);

}  // namespace app
