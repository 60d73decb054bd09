#pragma once
// The studio: the program's second window, a frameless workbench beside
// the tank. Built hidden on first use and never destroyed: closing it only
// hides it. Every function here that touches a window runs on the UI
// thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "shell/app.hpp"
#include "shell/context.hpp"
#include "shell/window.hpp"

namespace studio {

inline constexpr const char* kStudioLabel = "studio";
inline constexpr const char* kOnlyStudioHides = "只允许工作台隐藏自身";
inline constexpr const char* kOnlyStudioMinimizes = "只允许工作台最小化自身";
inline constexpr const char* kNoStudio = "工作台不存在";

// Inner size and minimum inner size in logical pixels, before rounding.
struct StudioSize {
  double width = 0;
  double height = 0;
  double min_width = 0;
  double min_height = 0;
};

// The first studio's size on the primary monitor. A monitor whose logical
// size is not a positive finite number counts as none.
StudioSize studio_size(const std::optional<shell::MonitorInfo>& primary);

// The studio's window record for that size: hidden, frameless, resizable.
// `language`: the index of the user-interface language, for the title.
shell::WindowRecord studio_window_record(const StudioSize& size, std::uint8_t language);

// Gets the studio or builds it (hidden) beside the tank window's primary
// monitor; "主窗口不存在" without a tank window.
base::Result<shell::Window*> get_or_build_studio(shell::App& app);

// Shows the studio beside the tank, or hides it when it is in front
// already and neither `force` nor a selection asks for it. A selection is
// kept for the page and announced with "studio-select-decor".
base::Status open_studio(shell::App& app, const std::optional<std::string>& selected, bool force);

// Hides the studio on its own behalf; for the giant tank that is not in
// the desktop layer the tank then takes the focus.
base::Status hide_studio_window(shell::App& app, shell::Window& caller);

}  // namespace studio
