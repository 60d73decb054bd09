#include "desktop/autostart.hpp"

namespace desktop {

// Placeholders until the autostart entry is built.
bool autostart_registered() { return false; }
void sync_autostart_registry(bool) {}
void save_autostart_pref(const shell::App&, bool) {}
bool is_temporary_location() { return false; }

}  // namespace desktop
