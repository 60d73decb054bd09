#pragma once
// The studio's window commands: the toggle the tank's studio button sends,
// the studio page's own title-bar buttons, and the hand-over of the
// selection the tank made for it.
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/result.hpp"
#include "commands/dispatcher.hpp"
#include "shell/app.hpp"

namespace studio {

// `toggle_studio`'s body: waits for `open_studio` on the UI thread.
base::Status toggle_studio(shell::App& app, const std::optional<std::string>& selected, bool force);

base::Status hide_studio(shell::App& app, std::string_view caller);
base::Status minimize_studio(shell::App& app, std::string_view caller);
// The studio's maximised state after the change, as the window tells it.
base::Result<bool> toggle_studio_maximize(shell::App& app);
base::Result<bool> is_studio_maximized(shell::App& app);
// The waiting selection, taken: a second take answers nothing.
std::optional<std::string> take_studio_selection(shell::App& app);

void register_studio_window_commands(commands::CommandRegistry& registry);

}  // namespace studio
