#pragma once

namespace desktop {

// The tray icon's menu record; the tray builds it at set-up.
struct TrayMenu {};

}  // namespace desktop
