#pragma once
// The host's own user-visible texts (tray menu and tooltip, updater
// prompts, the buttons of the pages' dialogs) in the six languages.
#include <cstdint>
#include <string_view>

namespace desktop {

// The text of `key` in the language with this index (0..5; a larger index
// reads as English). A key that is not in the table gives "".
std::string_view ui_text(std::uint8_t language, std::string_view key);

}  // namespace desktop
