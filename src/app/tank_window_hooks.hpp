#pragma once
// The tank window's hotkey (Alt+Shift+E leaves the desktop layer) and its
// display-change hook (the tank follows a new monitor layout or work
// area). The hooks only post; the work runs as tasks on the UI thread.
#include <cstdint>

#include "platform/desktop_layer.hpp"
#include "shell/app.hpp"

namespace app {

inline constexpr int kExitHotkeyId = 19253;
inline constexpr std::uint32_t kExitHotkeyModifiers =
    platform::kModAlt | platform::kModShift | platform::kModNoRepeat;  // 0x4005
inline constexpr std::uint32_t kExitHotkeyKey = 0x45;                  // E
inline constexpr const char* kHooksFailed = "无法设置全局热键监听";
inline constexpr const char* kHotkeyFailed = "Alt+Shift+E 注册失败，请使用托盘或工作台退出";

// Installs the hooks on the tank window and, only when they are in place,
// registers the hotkey. Either failure is reported and start-up goes on:
// the tray and the studio still take the tank out of the desktop.
void install_tank_window_hooks(shell::App& app, platform::WindowHandle tank_window);

// Alt+Shift+E: leaves the desktop layer; a failure is reported.
void exit_hotkey_task(shell::App& app);

// After a display or work-area change: places a detached tank for its
// state again and keeps the studio beside it. Nothing moves while the tank
// is attached or a mode switch runs (that switch places the window).
void replace_tank_task(shell::App& app);

}  // namespace app
