// What the desktop shell makes of the pointer buttons on its tray icon: the
// left button counts on its release, a double click is told apart by the
// toolkit's double press, and the right button is left to the toolkit,
// which opens the menu.
#include <gtest/gtest.h>

#include <optional>

#include "shell/gtk/tray_clicks.hpp"

namespace {

using shell::TrayClick;
using shell::TrayPress;

TEST(GtkTrayClicks, PressesAndReleasesOfEachButton) {
  struct Case {
    unsigned button;
    TrayPress press;
    bool menu_on_left_click;
    bool consumed;
    bool open_menu;
    std::optional<TrayClick> click;
  };
  const Case cases[] = {
      // A left press is taken, so the toolkit does not report it as a click.
      {1, TrayPress::Single, false, true, false, std::nullopt},
      {1, TrayPress::Double, false, true, false, TrayClick::LeftDouble},
      {1, TrayPress::Triple, false, true, false, std::nullopt},
      {1, TrayPress::Single, true, true, true, std::nullopt},
      {1, TrayPress::Double, true, true, false, TrayClick::LeftDouble},
      // The toolkit opens the menu on the right button.
      {3, TrayPress::Single, false, false, false, std::nullopt},
      {3, TrayPress::Double, true, false, false, std::nullopt},
      {2, TrayPress::Single, false, false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "button " << c.button << " press " << static_cast<int>(c.press)
                                    << " menu on left " << c.menu_on_left_click);
    const shell::TrayPressAnswer answer = shell::tray_press(c.button, c.press, c.menu_on_left_click);
    EXPECT_EQ(answer.consumed, c.consumed);
    EXPECT_EQ(answer.open_menu, c.open_menu);
    EXPECT_EQ(answer.click, c.click);
  }
  EXPECT_EQ(shell::tray_release(1), TrayClick::LeftRelease);
  EXPECT_EQ(shell::tray_release(2), TrayClick::Other);
  EXPECT_EQ(shell::tray_release(3), TrayClick::Other);
}

}  // namespace
