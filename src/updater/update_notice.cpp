/*
 * Hands a page the "updated" text a single time, after a start that carried the update argument.
 * The registered command gathers its inputs from UpdaterState, the desktop state and the
 * application's version, and leaves the decision to take_update_notice.
 */
#include "updater/update_notice.hpp"

#include "desktop/host_texts.hpp"
#include "desktop/language.hpp"
#include "updater/install_update.hpp"
#include "updater/updater_state.hpp"
#include "updater/version_text.hpp"

namespace updater {

bool is_after_update_arg(std::string_view arg) { return arg == kAfterUpdateArg; }

bool has_after_update_arg(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (is_after_update_arg(a)) return true;
  return false;
}

base::Json take_update_notice(std::string_view window, bool after_update, std::atomic<bool>& notice_taken,
                              std::uint8_t language, std::string_view version) {
  if (window != "main" || !after_update) return nullptr;
  // The window and start checks stand first so that a call from another window does not use up the
  // notice. The exchange reads and sets the flag in one step, so of two simultaneous callers just
  // one gets the text.
  if (notice_taken.exchange(true)) return nullptr;
  return with_version(desktop::ui_text(language, "updated"), version);
}

void register_update_commands(commands::CommandRegistry& registry) {
  registry.add("take_update_notice", [](commands::CommandCall& call) -> base::Result<base::Json> {
    UpdaterState& state = call.app.state<UpdaterState>();
    return take_update_notice(call.window, state.after_update, state.notice_taken,
                              desktop::ui_language(call.app.state<desktop::State>()), call.app.context().version);
  });
}

}  // namespace updater
