/*
 * Carries out the studio's window commands by running each window operation on the UI thread and
 * handing its result back to the caller. The registered lambdas read the arguments, call these
 * functions and turn the results into JSON replies. Toggling may build the window; the other
 * window operations need an existing one and look it up inside their closure. The waiting
 * selection lives in shared state behind a lock and is taken without a trip to the UI thread.
 */
#include "studio/studio_commands.hpp"

#include <tuple>
#include <utility>

#include "desktop/state.hpp"
#include "studio/studio_window.hpp"

namespace studio {

namespace {

using JsonResult = base::Result<base::Json>;

JsonResult answer(const base::Result<bool>& state) {
  if (!state) return JsonResult::failure(state.error());
  return base::Json(state.value());
}

// Turns a missing window into the kNoStudio failure. Call it inside the UI-thread closure, so that
// the pointer is looked up and used in the same turn.
base::Result<shell::Window*> existing_studio(shell::App& app) {
  shell::Window* studio = app.window(kStudioLabel);
  if (!studio) return base::Result<shell::Window*>::failure(kNoStudio);
  return studio;
}

}  // namespace

// The closures here capture their arguments by reference, which holds because the call waits for
// the closure to finish before it returns.
base::Status toggle_studio(shell::App& app, const std::optional<std::string>& selected, bool force) {
  // One closure gets or builds the studio and shows it, so two toggles in
  // quick succession cannot both build it.
  return app.call_on_ui_thread<base::Status>([&] { return open_studio(app, selected, force); });
}

base::Status hide_studio(shell::App& app, std::string_view caller) {
  // The caller is checked before anything is queued, so another window's request costs the UI
  // thread nothing.
  if (caller != kStudioLabel) return base::Status::failure(kOnlyStudioHides);
  return app.call_on_ui_thread<base::Status>([&] {
    auto studio = existing_studio(app);
    if (!studio) return base::Status::failure(studio.error());
    return hide_studio_window(app, *studio.value());
  });
}

base::Status minimize_studio(shell::App& app, std::string_view caller) {
  if (caller != kStudioLabel) return base::Status::failure(kOnlyStudioMinimizes);
  return app.call_on_ui_thread<base::Status>([&] {
    auto studio = existing_studio(app);
    if (!studio) return base::Status::failure(studio.error());
    return studio.value()->minimize();
  });
}

base::Result<bool> toggle_studio_maximize(shell::App& app) {
  return app.call_on_ui_thread<base::Result<bool>>([&]() -> base::Result<bool> {
    auto studio = existing_studio(app);
    if (!studio) return base::Result<bool>::failure(studio.error());
    shell::Window& w = *studio.value();
    base::Status changed = w.is_maximized() ? w.unmaximize() : w.maximize();
    if (!changed) return base::Result<bool>::failure(changed.error());
    // The state is read again rather than taken as the opposite of the old one, so the page gets
    // what the window reports after the change.
    return w.is_maximized();
  });
}

base::Result<bool> is_studio_maximized(shell::App& app) {
  return app.call_on_ui_thread<base::Result<bool>>([&]() -> base::Result<bool> {
    auto studio = existing_studio(app);
    if (!studio) return base::Result<bool>::failure(studio.error());
    return studio.value()->is_maximized();
  });
}

std::optional<std::string> take_studio_selection(shell::App& app) {
  auto selection = app.state<desktop::State>().studio_selection.lock();
  // Reading and clearing happen under one hold of the lock. Two takers cannot get the same
  // selection, and one stored in between cannot be wiped unread.
  return std::exchange(*selection, std::nullopt);
}

void register_studio_window_commands(commands::CommandRegistry& registry) {
  registry.add("toggle_studio",
               commands::read_then_run(
                   [](commands::ArgReader& a) {
                     return std::tuple{a.optional_string("selected"), a.optional_boolean("force")};
                   },
                   [](commands::CommandCall& call, const auto& args) {
                     const auto& [selected, force] = args;
                     // A call without `force` counts as true and shows the studio even when it is
                     // already visible. Hiding through this command needs an explicit false and no
                     // selection.
                     return commands::reply_null(toggle_studio(call.app, selected, force.value_or(true)));
                   }));
  registry.add("hide_studio",
               [](commands::CommandCall& call) { return commands::reply_null(hide_studio(call.app, call.window)); });
  registry.add("minimize_studio", [](commands::CommandCall& call) {
    return commands::reply_null(minimize_studio(call.app, call.window));
  });
  registry.add("toggle_studio_maximize",
               [](commands::CommandCall& call) { return answer(toggle_studio_maximize(call.app)); });
  registry.add("is_studio_maximized",
               [](commands::CommandCall& call) { return answer(is_studio_maximized(call.app)); });
  registry.add("take_studio_selection", [](commands::CommandCall& call) -> JsonResult {
    // Null means that nothing was waiting; a stored empty string is still answered as a string.
    std::optional<std::string> taken = take_studio_selection(call.app);
    return taken ? base::Json(std::move(*taken)) : base::Json(nullptr);
  });
}

}  // namespace studio
