#pragma once
// The commands that read or change the tank state, and the operations
// behind them, which the tray actions call too. Every change raises the
// revision by 1 and ends in refresh_tray_and_emit.
#include <string>

#include "base/result.hpp"
#include "commands/dispatcher.hpp"
#include "desktop/tank_state.hpp"
#include "shell/app.hpp"

namespace desktop {

inline constexpr const char* kDockWhileAttached = "请先退出原地压入，再调整鱼缸位置。";
inline constexpr const char* kUnknownWaterParameter = "Unknown water parameter";
inline constexpr const char* kWaterParameterOutOfRange = "Water parameter out of range";
inline constexpr const char* kClickThroughWhileAttached = "桌面壁纸模式由系统桌面处理鼠标输入";
inline constexpr const char* kClickThroughOnGiant = "全屏赏鱼保留交互；可主动压入壁纸";
inline constexpr const char* kUnknownLightScene = "未知灯光场景";
inline constexpr const char* kRestoreJoin = "; restore: ";

void register_tank_state_commands(commands::CommandRegistry& registry);

// After every change of the tank state, with the "tank state" lock
// released: a fresh snapshot brings the tray in line, goes to every window
// as "tank-state-changed" and is the answer.
TankState refresh_tray_and_emit(shell::App& app);

using TankResult = base::Result<TankState>;

TankResult set_tank_tier(shell::App& app, TankTier tier);
TankResult set_tank_dock(shell::App& app, bool centered);
TankResult set_giant_fullscreen(shell::App& app, bool enabled);
TankResult set_tank_view_mode(shell::App& app, ViewMode mode);
TankResult set_water_tuning(shell::App& app, const std::string& key, double value);
TankResult set_click_through(shell::App& app, bool enabled);
TankResult set_light_mode(shell::App& app, const std::string& mode);
TankResult set_power_mode(shell::App& app, PowerMode mode);

}  // namespace desktop
