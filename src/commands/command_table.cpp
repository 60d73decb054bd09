/*
 * Holds the fixed list of commands and derives lookups and window permissions from it.
 * command_row() turns a name into an index, which the registry uses to attach a body to the same
 * row, and window_grants() splits the list by window. Row order therefore carries through to the
 * registry and to both grant lists.
 */
#include "commands/command_table.hpp"

#include <array>

namespace commands {
namespace {

using enum Windows;

// The size is written out: a row beyond 48 does not compile, but a missing one leaves a row with
// an empty name and kMainOnly, which window_grants() would give to the main window. Names must be
// unique, as command_row() stops at the first match.
constexpr std::array<CommandInfo, 48> kCommands{{
    {"get_tank_state", kMainAndStudio, false},
    {"cloud_available", kStudioOnly, false},
    {"cloud_request", kStudioOnly, true},
    {"cloud_claim_daily", kStudioOnly, true},
    {"take_rhythm_batch", kStudioOnly, false},
    {"set_tank_tier", kMainAndStudio, false},
    {"set_tank_dock", kMainAndStudio, false},
    {"set_giant_fullscreen", kMainAndStudio, false},
    {"set_tank_view_mode", kMainAndStudio, false},
    {"set_water_tuning", kMainAndStudio, false},
    {"set_wallpaper_attachment", kMainAndStudio, false},
    {"set_wallpaper_backing", kMainAndStudio, false},
    {"get_mini_wallpaper_backing", kMainAndStudio, true},
    {"publish_fish_glass", kMainAndStudio, true},
    {"set_click_through", kMainAndStudio, false},
    {"set_light_mode", kMainAndStudio, false},
    {"enter_wallpaper_mode", kMainAndStudio, false},
    {"exit_wallpaper_mode", kMainAndStudio, false},
    {"get_wallpaper_mode", kMainAndStudio, false},
    {"set_light_theme", kMainAndStudio, false},
    {"toggle_studio", kMainAndStudio, true},
    {"minimize_studio", kMainAndStudio, false},
    {"toggle_studio_maximize", kMainAndStudio, false},
    {"is_studio_maximized", kMainAndStudio, false},
    {"take_studio_selection", kMainAndStudio, false},
    {"hide_studio", kMainAndStudio, false},
    {"quit_app", kMainAndStudio, false},
    {"finish_onboarding", kStudioOnly, false},
    {"open_external_url", kStudioOnly, false},
    {"get_render_budget", kMainOnly, false},
    {"take_update_notice", kMainOnly, false},
    {"set_tray_fish_count", kMainOnly, false},
    {"set_power_mode", kStudioOnly, false},
    {"get_language", kMainAndStudio, false},
    {"set_language", kStudioOnly, false},
    {"onboarding_autostart", kStudioOnly, false},
    {"get_cat_connection", kStudioOnly, false},
    {"raid_cat_profile", kMainAndStudio, false},
    {"raid_set_cat_away", kMainAndStudio, false},
    {"raid_clear_cat_away", kMainAndStudio, false},
    {"wallet_get_state", kMainAndStudio, false},
    {"wallet_fish_ink_draw", kStudioOnly, false},
    {"highlight_onboarding_tank", kStudioOnly, false},
    {"studio_sync", kMainAndStudio, false},
    {"vault_get_state", kMainAndStudio, false},
    {"vault_open_pack", kMainAndStudio, false},
    {"vault_brush_action", kStudioOnly, false},
    {"vault_claim_daily", kStudioOnly, false},
}};

}  // namespace

// The span views static storage, so pointers to its rows, such as those the registry keeps, stay
// valid.
std::span<const CommandInfo> command_table() { return kCommands; }

int command_row(std::string_view name) {
  for (std::size_t i = 0; i < kCommands.size(); ++i)
    if (kCommands[i].name == name) return static_cast<int>(i);
  return -1;
}

std::map<std::string, std::vector<std::string>> window_grants() {
  std::vector<std::string> main_window;
  std::vector<std::string> studio;
  for (const CommandInfo& c : kCommands) {
    // Testing for the other window's exclusive value lets kMainAndStudio pass both lines:
    // "get_tank_state" goes to both lists, "get_render_budget" to main alone and "cloud_request"
    // to the studio alone.
    if (c.windows != kStudioOnly) main_window.emplace_back(c.name);
    if (c.windows != kMainOnly) studio.emplace_back(c.name);
  }
  // Looping over pointers makes the additions reach the two lists themselves, not copies.
  for (auto* grants : {&main_window, &studio}) {
    grants->emplace_back("plugin:event|listen");
    grants->emplace_back("plugin:event|unlisten");
  }
  studio.emplace_back("plugin:window|start_dragging");
  return {{"main", std::move(main_window)}, {"studio", std::move(studio)}};
}

// Changes underscores alone and adds no prefix: "get_tank_state" becomes "get-tank-state".
std::string kebab_case(std::string_view snake) {
  std::string out(snake);
  for (char& c : out)
    if (c == '_') c = '-';
  return out;
}

}  // namespace commands
