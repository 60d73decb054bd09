#pragma once
// What the pointer buttons on the tray icon mean, kept apart from GTK so it
// can be tested without a display. The toolkit reports a double click as a
// second press of its own kind after the first click's release, so a left
// double click arrives as: release, double press, release.
#include <optional>

#include "shell/tray.hpp"

namespace shell {

enum class TrayPress { Single, Double, Triple };

struct TrayPressAnswer {
  bool consumed = false;  // false: the toolkit's own handling goes on (the right button opens the menu)
  bool open_menu = false;
  std::optional<TrayClick> click;
};

inline TrayPressAnswer tray_press(unsigned button, TrayPress press, bool menu_on_left_click) {
  TrayPressAnswer answer;
  if (button != 1) return answer;
  // The left button counts on its release; its press must not reach the
  // toolkit, which would report a click already.
  answer.consumed = true;
  if (press == TrayPress::Single) answer.open_menu = menu_on_left_click;
  if (press == TrayPress::Double) answer.click = TrayClick::LeftDouble;
  return answer;
}

inline TrayClick tray_release(unsigned button) { return button == 1 ? TrayClick::LeftRelease : TrayClick::Other; }

}  // namespace shell
