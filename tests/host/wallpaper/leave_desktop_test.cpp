/*
 * Checks that a tank window pressed into the desktop gets back the parent, styles, rectangle and
 * visibility it had before, and that the desktop is redrawn afterwards. A simulated desktop layer
 * plays the part of Windows: it holds the windows, counts calls and fails chosen ones on request.
 * The fixture makes the WorkerW first, since the press needs it as the parent, and the state saved
 * by the press is what the restore works from. The leftover-parent test has no saved state and
 * builds a fresh layer for each case.
 */
#include "wallpaper/leave_desktop.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/sim/sim_desktop_layer.hpp"
#include "support/pressed_tank.hpp"

namespace {

namespace sim = platform::sim;
using platform::DpiContext;
using platform::ScreenRect;
using platform::WindowHandle;
using wallpaper::SavedWindowState;

constexpr std::uint64_t kShownStyle = 0x94000000;  // popup, visible, clip siblings
constexpr std::uint64_t kMiniExStyle = 0x000C0088;
using test_support::kAttachedExStyle;
using test_support::kAttachedStyle;

// The rectangle before attaching differs from the attached one in both position and size, so a
// restore that skipped either would show.
constexpr ScreenRect kBefore{1286, 0, 1920, 1036};
constexpr ScreenRect kMiniRect{1065, 70, 1730, 1006};
constexpr ScreenRect kPrimary{0, 0, 1920, 1080};

// A monitor left of the primary one: the shell's windows then start left of
// the screen's origin, so a redraw rectangle left in screen coordinates
// would miss.
sim::SimDesktopConfig two_monitors() {
  sim::SimDesktopConfig config;
  config.monitors = {{kPrimary, {0, 0, 1920, 1040}}, {{-1280, 0, 0, 1024}, {-1280, 0, 0, 1024}}};
  return config;
}

// A window of this program, or another one, at `rect`.
sim::SimWindow window_at(std::string class_name, const ScreenRect& rect, std::uint64_t style = kShownStyle,
                         std::uint64_t ex_style = kMiniExStyle, WindowHandle parent = 0) {
  sim::SimWindow w;
  w.class_name = std::move(class_name);
  w.process = sim::kOwnProcess;
  w.parent = parent;
  w.rect = rect;
  w.style = style;
  w.ex_style = ex_style;
  return w;
}

// Shifts a screen rectangle by the client area's origin; the size stays the same. With a client
// area starting at x = -1280, a left edge of 1286 becomes 2566.
ScreenRect in_client(const ScreenRect& r, const ScreenRect& client_on_screen) {
  return {r.left - client_on_screen.left, r.top - client_on_screen.top, r.right - client_on_screen.left,
          r.bottom - client_on_screen.top};
}

// The tank window of this program beside Explorer's desktop, with the
// WorkerW behind the icons already made.
class Restore : public ::testing::Test {
 protected:
  Restore() : sim(two_monitors()) {
    (void)sim.send_message_timeout(sim.progman(), platform::kSpawnWorkerW, 0, 0, 1000);
    // Asked for only after the message above, which makes the WorkerW this handle names.
    worker = sim.target_worker();
    tank = sim.add_window(window_at("MarevoTank", kBefore));
    // The repaint sets the stored wallpaper again, so there has to be one for the tests that count
    // those sets.
    sim.set_stored_wallpaper("C:\\Wallpapers\\reef.jpg");
  }

  // Presses the tank into the WorkerW the way an attach leaves it, and
  // answers what the attach saved.
  SavedWindowState press_in(bool mini) {
    SavedWindowState s = test_support::press_window_in(sim, tank, worker, kPrimary, mini, kMiniRect);
    // Drops the calls made by the press itself, so that the counts checked later belong to the
    // restore alone.
    sim.clear_log();
    return s;
  }

  std::vector<sim::SimRedraw> redraws_of(WindowHandle window) {
    std::vector<sim::SimRedraw> found;
    for (const sim::SimRedraw& r : sim.redraws())
      if (r.window == window) found.push_back(r);
    return found;
  }

  // Both shell windows were redrawn over exactly these screen rectangles
  // (none: whole), with the desktop's redraw flags.
  void expect_redrawn(const std::vector<std::optional<ScreenRect>>& screen_rects) {
    // The number and order of the redraws must match for each window. A failed ASSERT in here
    // leaves only this helper, and the calling test goes on.
    for (WindowHandle window : {worker, sim.progman()}) {
      SCOPED_TRACE(window == worker ? "WorkerW" : "Progman");
      const std::vector<sim::SimRedraw> got = redraws_of(window);
      ASSERT_EQ(got.size(), screen_rects.size());
      // Read per window, because redraw rectangles are relative to the client area of the window
      // being redrawn. The window must still exist for this.
      const ScreenRect client = *sim.client_rect_of(window);
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].flags, 0x585u);
        const std::optional<ScreenRect> wanted =
            screen_rects[i] ? std::optional(in_client(*screen_rects[i], client)) : std::nullopt;
        EXPECT_EQ(got[i].rect, wanted);
      }
    }
  }

  sim::SimDesktopLayer sim;
  WindowHandle worker = 0;
  WindowHandle tank = 0;
};

TEST_F(Restore, AMiniTankGetsItsWindowBackAndTheDesktopIsRedrawnWhereItStood) {
  const SavedWindowState saved = press_in(true);
  // Explorer moved the tank while it was attached: the redraw covers where
  // it really stood.
  const ScreenRect moved{1000, 60, 1665, 996};
  sim.move_window(tank, moved);
  const DpiContext before = sim.thread_dpi_context();
  // If the client area began at x = 0, horizontal screen and client coordinates would be the same
  // and a missing conversion would go unnoticed.
  ASSERT_NE(sim.client_rect_of(worker)->left, 0) << "the test needs shell windows off the screen's origin";

  ASSERT_TRUE(wallpaper::restore_window_placement(sim, saved, false).ok());
  EXPECT_EQ(sim.parent_of(tank), 0u);
  EXPECT_EQ(sim.style_of(tank), kShownStyle);
  EXPECT_EQ(sim.ex_style_of(tank), kMiniExStyle);
  EXPECT_EQ(sim.rect_of(tank), kBefore);
  EXPECT_TRUE(sim.visible_of(tank));
  EXPECT_TRUE(sim.topmost_of(tank)) << "it was in the top band before";
  EXPECT_EQ(sim.calls("SetWindowPlacement"), 0) << "the mini tank's placement follows its rectangle";
  EXPECT_EQ(sim.wallpaper_sets(), 1);
  EXPECT_EQ(sim.stored_wallpaper(), "C:\\Wallpapers\\reef.jpg");
  // The place the tank returns to comes first, then the place it left. The second is the moved
  // rectangle, not the kMiniRect it was pressed in with.
  expect_redrawn({kBefore, moved});
  EXPECT_EQ(sim.thread_dpi_context(), before);
}

TEST_F(Restore, AGiantTankGetsItsPlacementBackAndTheWholeDesktopIsRedrawn) {
  // Set before the press, so that this value is the one saved and expected back.
  sim.set_ex_style_of(tank, 0x00080080);
  const SavedWindowState saved = press_in(false);
  ASSERT_TRUE(wallpaper::restore_window_placement(sim, saved, false).ok());
  EXPECT_EQ(sim.parent_of(tank), 0u);
  EXPECT_EQ(sim.style_of(tank), kShownStyle);
  EXPECT_EQ(sim.ex_style_of(tank), 0x00080080u);
  EXPECT_EQ(sim.rect_of(tank), kBefore);
  EXPECT_FALSE(sim.topmost_of(tank));
  EXPECT_EQ(sim.calls("SetWindowPlacement"), 1);
  EXPECT_EQ(sim.placement_of(tank), saved.placement);
  EXPECT_TRUE(sim.visible_of(tank));
  EXPECT_EQ(sim.calls("SetThreadDpiAwarenessContext"), 0) << "the giant tank works in the thread's own pixels";
  // One redraw without a rectangle for each shell window, instead of the mini tank's two partial
  // ones.
  expect_redrawn({std::nullopt});
}

TEST_F(Restore, KeptHiddenTheWindowIsGivenBackButNeverShown) {
  for (bool mini : {true, false}) {
    SCOPED_TRACE(mini ? "mini" : "giant");
    const SavedWindowState saved = press_in(mini);
    ASSERT_TRUE(wallpaper::restore_window_placement(sim, saved, true).ok());
    EXPECT_EQ(sim.parent_of(tank), 0u);
    EXPECT_EQ(sim.rect_of(tank), kBefore);
    EXPECT_FALSE(sim.visible_of(tank));
    // A window placement carries a show state along with the position, so the giant tank gets its
    // rectangle back without that call here.
    EXPECT_EQ(sim.calls("SetWindowPlacement"), 0);
    // Adding the visible bit to whatever came back compares all the other style bits with the
    // original ones; visibility itself is checked above.
    EXPECT_EQ(sim.style_of(tank) | platform::kStyleVisible, kShownStyle);
    sim.set_style_of(tank, kShownStyle);  // shown again for the next round
  }
}

TEST_F(Restore, AWindowThatWasHiddenBeforeStaysHidden) {
  sim.set_visible(tank, false);
  // The state is saved while the window is hidden. Showing it afterwards changes the attached
  // window, not what was saved, and the saved state decides.
  const SavedWindowState saved = press_in(true);
  sim.set_visible(tank, true);  // shown while attached
  ASSERT_TRUE(wallpaper::restore_window_placement(sim, saved, false).ok());
  EXPECT_FALSE(sim.visible_of(tank));
  EXPECT_EQ(sim.rect_of(tank), kBefore);
}

TEST_F(Restore, FailuresAnswerTheLastFailedStepAndTheThreadKeepsItsPixels) {
  // No answer means the restore must succeed. All the calls listed in one case fail with the same
  // error code.
  struct Case {
    const char* what;
    bool mini;
    std::vector<std::string> failing;
    int code;
    std::optional<std::string> answer;
    bool given_back;  // the parent was removed and the window restored
  };
  // Failing to leave the parent or to switch to physical pixels ends the restore with the tank
  // still attached. Failures after that point are remembered while the remaining steps run, and a
  // later one replaces an earlier one: with both the size and the placement failing, the placement
  // is reported. SetParent answering zero is a failure only if an error code comes with it.
  const Case cases[] = {
      {"the parent stays", true, {"SetParent"}, 5, "SetParent 失败: Access is denied. (os error 5)", false},
      {"the parent stays (giant)",
       false,
       {"SetParent"},
       platform::kErrorInvalidWindowHandle,
       "SetParent 失败: Invalid window handle. (os error 1400)",
       false},
      {"a zero answer with no error is a success", true, {"SetParent"}, 0, std::nullopt, true},
      {"the style", true, {"SetWindowLongPtrW"}, 5, "更新窗口样式失败: Access is denied. (os error 5)", true},
      {"the size", true, {"SetWindowPos"}, 5, "恢复窗口尺寸失败: Access is denied. (os error 5)", true},
      {"the placement",
       false,
       {"SetWindowPlacement"},
       87,
       "恢复窗口位置失败: The parameter is incorrect. (os error 87)",
       true},
      {"the later of two",
       false,
       {"SetWindowPos", "SetWindowPlacement"},
       5,
       "恢复窗口位置失败: Access is denied. (os error 5)",
       true},
      {"no physical pixels",
       true,
       {"SetThreadDpiAwarenessContext"},
       87,
       "切换物理像素坐标失败: The parameter is incorrect. (os error 87)",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SavedWindowState saved = press_in(c.mini);
    const DpiContext before = sim.thread_dpi_context();
    // Taken as a baseline, so the check below asks for exactly one more set or none, whatever the
    // count was before.
    const int sets = sim.wallpaper_sets();
    for (const std::string& call : c.failing) sim.fail(call, c.code);
    const base::Status restored = wallpaper::restore_window_placement(sim, saved, false);
    // Cleared before the reset at the end of the loop, which calls set_parent on the same layer
    // and would otherwise meet the failure meant for the restore.
    sim.clear_failures();
    if (c.answer) {
      ASSERT_FALSE(restored.ok());
      EXPECT_EQ(restored.error(), *c.answer);
    } else {
      EXPECT_TRUE(restored.ok());
    }
    // Holds for every case, including those that stop early: a thread left in another DPI context
    // would read later coordinates in the wrong pixels.
    EXPECT_EQ(sim.thread_dpi_context(), before);
    if (c.given_back) {
      EXPECT_EQ(sim.parent_of(tank), 0u);
      EXPECT_TRUE(sim.visible_of(tank)) << "a later step still runs after a failed one";
      EXPECT_EQ(sim.wallpaper_sets(), sets + 1) << "and the desktop is still redrawn";
    } else {
      // An early stop leaves the tank wholly attached, with the attached style still on it, rather
      // than half restored.
      EXPECT_EQ(sim.parent_of(tank), worker);
      EXPECT_EQ(sim.style_of(tank), kAttachedStyle);
      EXPECT_EQ(sim.wallpaper_sets(), sets);
    }
    // Back to the state before attaching, for the next case.
    if (sim.parent_of(tank) != 0) (void)sim.set_parent(tank, 0);
    // The next press saves whatever the window has at that moment, so a leftover rectangle or
    // style would become the next case's idea of the original.
    sim.move_window(tank, kBefore);
    sim.set_style_of(tank, kShownStyle);
    sim.set_ex_style_of(tank, kMiniExStyle);
    sim.set_stored_wallpaper("C:\\Wallpapers\\reef.jpg");
  }
}

TEST_F(Restore, AWindowThatIsGoneOnlyHasTheDesktopRedrawn) {
  const SavedWindowState saved = press_in(true);
  sim.destroy_window(tank);
  // A vanished window is no error: there is nothing to give back, but its picture may still be on
  // the desktop.
  ASSERT_TRUE(wallpaper::restore_window_placement(sim, saved, false).ok());
  EXPECT_EQ(sim.calls("SetParent"), 0);
  EXPECT_EQ(sim.calls("SetWindowPos"), 0);
  EXPECT_EQ(sim.wallpaper_sets(), 1);
  // With no window left to ask where it stood, the second rectangle is the one it was pressed in
  // with.
  expect_redrawn({kBefore, kMiniRect});
}

TEST_F(Restore, TheRepaintRedrawsWhatItCan) {
  // No stored wallpaper: nothing to set again.
  sim.set_stored_wallpaper("");
  wallpaper::repaint_desktop(sim, worker, sim.progman(), std::pair{kBefore, kMiniRect});
  EXPECT_EQ(sim.wallpaper_sets(), 0);
  expect_redrawn({kBefore, kMiniRect});

  // A window whose client origin cannot be read is redrawn whole; one that
  // is gone is left out.
  sim.set_stored_wallpaper("C:\\Wallpapers\\reef.jpg");
  // Redraws from the first repaint are still recorded, so the second is judged by what it adds.
  const auto before = sim.redraws().size();
  // Limited to the WorkerW, so reading the origin of another window would still work.
  sim::SimFailure no_origin;
  no_origin.call = "MapWindowPoints";
  no_origin.window = worker;
  sim.fail(no_origin);
  // Added and destroyed at once to get a handle that names no window, while the real Progman stays
  // in place.
  const WindowHandle gone = sim.add_window(window_at("Progman", kPrimary));
  sim.destroy_window(gone);
  wallpaper::repaint_desktop(sim, worker, gone, std::pair{kBefore, kMiniRect});
  const std::vector<sim::SimRedraw> all = sim.redraws();
  // One redraw in all: the stale handle adds none, and the WorkerW is redrawn once as a whole
  // instead of once per rectangle.
  ASSERT_EQ(all.size(), before + 1);
  EXPECT_EQ(all.back().window, worker);
  EXPECT_EQ(all.back().rect, std::nullopt);
  EXPECT_EQ(sim.wallpaper_sets(), 1);
}

TEST(LeftoverDesktopParent, AWindowLeftInTheDesktopBecomesATopLevelPopupThatTakesInput) {
  struct Case {
    const char* what;
    const char* parent;  // "worker", "progman", "icon worker", "none"
    std::optional<std::string> failing;
    std::optional<std::string> answer;
  };
  const Case cases[] = {
      {"under the WorkerW", "worker", std::nullopt, std::nullopt},
      {"under Progman", "progman", std::nullopt, std::nullopt},
      {"an ordinary window is left alone", "none", std::nullopt, std::nullopt},
      {"the parent stays", "worker", "SetParent", "SetParent 失败: Access is denied. (os error 5)"},
      {"the style stays", "progman", "SetWindowLongPtrW", "更新窗口样式失败: Access is denied. (os error 5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new layer per case keeps windows, call counts and injected failures from reaching the next
    // one.
    sim::SimDesktopLayer sim;
    (void)sim.send_message_timeout(sim.progman(), platform::kSpawnWorkerW, 0, 0, 1000);
    const std::string parent = c.parent;
    const WindowHandle host = parent == "worker" ? sim.target_worker() : parent == "progman" ? sim.progman() : 0;
    // Under a desktop parent the tank starts with the attached styles, as if an earlier run had
    // left it there; without one it starts as an ordinary popup.
    const WindowHandle tank = sim.add_window(window_at("MarevoTank", kMiniRect, host ? kAttachedStyle : kShownStyle,
                                                       host ? kAttachedExStyle : kMiniExStyle, host));
    if (c.failing) sim.fail(*c.failing, 5);
    const base::Status detached = wallpaper::detach_leftover_desktop_parent(sim, tank);
    if (c.answer) {
      ASSERT_FALSE(detached.ok());
      EXPECT_EQ(detached.error(), *c.answer);
      // After a failure only the message is checked, not the state the window was left in.
      continue;
    }
    ASSERT_TRUE(detached.ok());
    EXPECT_EQ(sim.parent_of(tank), 0u);
    EXPECT_EQ(sim.style_of(tank), kShownStyle);
    // Nothing recorded the earlier extended style, so a detached window gets this fixed value and
    // not kMiniExStyle. The window that had no desktop parent keeps its own.
    EXPECT_EQ(sim.ex_style_of(tank), host ? 0x00080080u : kMiniExStyle);
    // One call each for the style and the extended style, and none at all when there was nothing
    // to detach.
    EXPECT_EQ(sim.calls("SetWindowLongPtrW"), host ? 2 : 0);
  }
}

}  // namespace
