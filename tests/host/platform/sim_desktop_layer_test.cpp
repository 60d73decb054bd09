// The simulated desktop is what every wallpaper test stands on: these are
// the parts of it that could be wrong without any wallpaper test noticing.
#include "platform/sim/sim_desktop_layer.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "support/tank_fixture.hpp"

namespace {

using platform::DpiContext;
using platform::Point;
using platform::ScreenRect;
using platform::WindowHandle;
using platform::sim::ExplorerLayout;
using platform::sim::SimDesktopConfig;
using platform::sim::SimDesktopLayer;
using platform::sim::SimFailure;
using platform::sim::SimWindow;

// Each test builds its own simulated desktop, drives it through the calls the platform layer
// offers and reads the outcome back, partly through the same calls and partly through direct
// lookups such as rect_of and style_of. The desktop object holds all the state: windows, their
// stacking order, hotkeys, armed failures and a call log. A WorkerW exists only after the spawn
// request, so tests that need one call ask_for_worker before target_worker. Later tests arm
// failures or shifts first and then make the call they apply to. The last fixture checks that the
// application's own windows live in the same desktop.
constexpr std::uint32_t kSpawn = platform::kSpawnWorkerW;
constexpr std::uint64_t kPopupVisible = platform::kStylePopup | platform::kStyleVisible;

SimDesktopConfig layout(ExplorerLayout l) {
  SimDesktopConfig c;
  c.layout = l;
  return c;
}

// The parent decides the style: with one the window is a visible child, without one a visible
// popup at the top level. The returned handle is what the tests pass around, while the simulation
// keeps the window record.
WindowHandle add(SimDesktopLayer& sim, ScreenRect rect, WindowHandle parent = 0, std::string cls = "Test") {
  SimWindow w;
  w.class_name = std::move(cls);
  w.parent = parent;
  w.rect = rect;
  w.style = parent ? (platform::kStyleChild | platform::kStyleVisible) : kPopupVisible;
  return sim.add_window(w);
}

// Both forms of the request, as the attach sends them.
void ask_for_worker(SimDesktopLayer& sim) {
  // ASSERT macros leave only this helper, which must therefore return void. An ok answer means the
  // message was taken, not that a WorkerW was made: the silent Explorer below passes both lines
  // too.
  ASSERT_TRUE(sim.send_message_timeout(sim.progman(), kSpawn, 0, 0, 1000).ok());
  ASSERT_TRUE(sim.send_message_timeout(sim.progman(), kSpawn, 0x0D, 1, 1000).ok());
}

TEST(SimExplorer, TheWindows10LayoutMovesTheIconsIntoAWorkerWFollowedByAnEmptyOne) {
  SimDesktopLayer sim(layout(ExplorerLayout::IconsInWorkerW));
  const WindowHandle progman = sim.progman();
  ASSERT_EQ(sim.find_window(0, 0, "Progman"), progman);
  EXPECT_EQ(sim.shell_window(), progman);
  EXPECT_NE(sim.find_window(0, 0, "Shell_TrayWnd"), 0u);
  // The state before the request is pinned down first, so that the move of the icons checked below
  // can only come from the request.
  EXPECT_EQ(sim.parent_of(sim.icon_view()), progman);
  EXPECT_EQ(sim.find_window(0, 0, "WorkerW"), 0u);

  ask_for_worker(sim);
  ask_for_worker(sim);  // Explorer makes its windows once

  const WindowHandle icons = sim.icon_worker();
  const WindowHandle target = sim.target_worker();
  ASSERT_NE(icons, 0u);
  ASSERT_NE(target, 0u);
  EXPECT_EQ(sim.parent_of(icons), 0u);
  EXPECT_EQ(sim.parent_of(target), 0u);
  // The icon view is moved, not copied: the same handle now hangs under the new WorkerW, and
  // Progman is left without children.
  EXPECT_EQ(sim.children_of(icons), std::vector<WindowHandle>{sim.icon_view()});
  EXPECT_TRUE(sim.children_of(target).empty());
  EXPECT_TRUE(sim.children_of(progman).empty());

  // The empty WorkerW is the next top-level WorkerW after the icons' one,
  // both above Progman, and there are only these two.
  EXPECT_EQ(sim.find_window(0, icons, "WorkerW"), target);
  // Searching on from the target finds nothing, which also shows that the second request added no
  // further pair.
  EXPECT_EQ(sim.find_window(0, target, "WorkerW"), 0u);
  const auto top = sim.top_level_windows();
  ASSERT_TRUE(top.ok());
  const auto& order = top.value();
  // The list runs from the top of the stacking order down, so a later position means further
  // behind.
  const auto at = std::find(order.begin(), order.end(), icons);
  ASSERT_NE(at, order.end());
  // Both neighbours behind the icons' window must exist before they are read.
  ASSERT_LT(at + 2, order.end());
  EXPECT_EQ(*(at + 1), target);
  EXPECT_EQ(*(at + 2), progman);
  // The two parent lookups differ for a top-level window: parent_of answers 0, ancestor_parent
  // answers the desktop root.
  EXPECT_EQ(sim.ancestor_parent(target), sim.desktop_root());

  EXPECT_TRUE(sim.is_visible(target));
  EXPECT_EQ(sim.window_rect(target).value(), (ScreenRect{0, 0, 1920, 1080}));
  EXPECT_EQ(sim.client_rect(target).value(), (ScreenRect{0, 0, 1920, 1080}));
}

TEST(SimExplorer, TheOtherLayoutKeepsTheIconsInProgmanAndAddsAWorkerWChild) {
  SimDesktopLayer sim(layout(ExplorerLayout::IconsInProgman));
  const WindowHandle progman = sim.progman();
  ask_for_worker(sim);

  const WindowHandle target = sim.target_worker();
  ASSERT_NE(target, 0u);
  // No top-level WorkerW appears in this layout, so code that looks only there would miss the
  // target, which is a child of Progman.
  EXPECT_EQ(sim.icon_worker(), 0u);
  EXPECT_EQ(sim.find_window(0, 0, "WorkerW"), 0u);
  EXPECT_EQ(sim.parent_of(sim.icon_view()), progman);
  EXPECT_EQ(sim.parent_of(target), progman);
  // The order matters: the target comes after the icon view, and a search that starts behind the
  // icon view only finds siblings that follow it.
  EXPECT_EQ(sim.children_of(progman), (std::vector<WindowHandle>{sim.icon_view(), target}));
  // The walk from the icon view finds it.
  EXPECT_EQ(sim.find_window(progman, sim.icon_view(), "WorkerW"), target);
  EXPECT_TRUE(sim.is_visible(target));
  EXPECT_TRUE(sim.children_of(target).empty());
}

TEST(SimExplorer, AnExplorerThatDoesNotAnswerCreatesNoWorkerW) {
  SimDesktopConfig c;
  c.explorer_spawns_worker = false;
  SimDesktopLayer sim(c);
  ask_for_worker(sim);
  // The requests themselves succeeded, so a zero handle here is the only sign that no window was
  // made.
  EXPECT_EQ(sim.target_worker(), 0u);
  EXPECT_EQ(sim.find_window(0, 0, "WorkerW"), 0u);
}

// A desktop whose left monitor lies left of the primary one: the WorkerW's
// client origin is not the screen origin, so client and screen coordinates
// differ.
TEST(SimWindows, AChildIsPlacedInItsParentsClientCoordinatesAndReadInScreenCoordinates) {
  SimDesktopConfig c;
  // The desktop runs from x = -1920 to 1920, which puts the WorkerW's client origin at -1920
  // instead of 0.
  c.monitors = {{{-1920, 0, 0, 1080}, {-1920, 0, 0, 1040}}, {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}};
  SimDesktopLayer sim(c);
  ask_for_worker(sim);
  const WindowHandle worker = sim.target_worker();
  const WindowHandle tank = add(sim, {100, 100, 300, 300});
  // This sibling is in the WorkerW before the tank arrives, so the later insert at the bottom has
  // something to go behind.
  const WindowHandle other = add(sim, {0, 0, 50, 50}, worker);
  EXPECT_EQ(sim.client_origin(worker).value, (Point{-1920, 0}));
  // Client x is screen x minus the origin: 0 - (-1920) = 1920.
  EXPECT_EQ(sim.screen_to_client(worker, {0, 0}).value(), (Point{1920, 0}));

  const auto previous = sim.set_parent(tank, worker);
  ASSERT_FALSE(previous.failed());
  // For a window that was at the top level the previous parent is reported as the desktop root,
  // not as 0.
  EXPECT_EQ(previous.value, sim.desktop_root());
  EXPECT_EQ(sim.ancestor_parent(tank), worker);
  // It keeps its place relative to the parent's client area.
  EXPECT_EQ(sim.window_rect(tank).value(), (ScreenRect{-1820, 100, -1620, 300}));

  // The position is read in the WorkerW's client coordinates: 1930 - 1920 = 10 on the screen, and
  // with the size 665 by 936 the far corner is at 675, 976.
  ASSERT_TRUE(sim.set_window_pos(tank, platform::kInsertBottom, 1930, 40, 665, 936,
                                 platform::kPosNoActivate | platform::kPosFrameChanged)
                  .ok());
  EXPECT_EQ(sim.window_rect(tank).value(), (ScreenRect{10, 40, 675, 976}));
  EXPECT_EQ(sim.client_origin(tank).value, (Point{10, 40}));
  EXPECT_EQ(sim.children_of(worker), (std::vector<WindowHandle>{other, tank}));

  // A move without a size keeps the size; children follow their parent.
  ASSERT_TRUE(sim.set_window_pos(tank, 0, 1920, 0, 0, 0, platform::kPosNoSize | platform::kPosNoZOrder).ok());
  // Client x 1920 is screen x 0. The zero width and height in the call are ignored because of
  // kPosNoSize, so 665 by 936 stays.
  EXPECT_EQ(sim.window_rect(tank).value(), (ScreenRect{0, 0, 665, 936}));
  // The parent's left edge goes from -1920 to -1900, so the child moves 20 pixels right on the
  // screen while its client position stays the same.
  sim.move_window(worker, {-1900, 0, 1940, 1080});
  EXPECT_EQ(sim.window_rect(tank).value(), (ScreenRect{20, 0, 685, 936}));

  // Back to the top level: its client position becomes its screen position.
  ASSERT_FALSE(sim.set_parent(tank, 0).failed());
  EXPECT_EQ(sim.parent_of(tank), 0u);
  // The stored client x of 1920 is taken over as it stands, so the window jumps from screen x 20
  // to 1920, and 1920 + 665 = 2585.
  EXPECT_EQ(sim.window_rect(tank).value(), (ScreenRect{1920, 0, 2585, 936}));
}

TEST(SimWindows, ZOrderAndTheTopmostBandFollowTheInsertAfterValues) {
  SimDesktopLayer sim;
  const WindowHandle a = add(sim, {0, 0, 10, 10});
  const WindowHandle b = add(sim, {0, 0, 10, 10});
  const auto top = [&] { return sim.top_level_windows().value(); };
  const auto index = [&](WindowHandle h) {
    // The list is held in a local because begin and end must come from the same vector; each call
    // of top() returns a fresh one.
    const std::vector<WindowHandle> order = top();
    return std::find(order.begin(), order.end(), h) - order.begin();
  };
  // With move and size switched off the zeros passed below have no effect, and only the stacking
  // order changes.
  const auto flags = platform::kPosNoMove | platform::kPosNoSize | platform::kPosNoActivate;

  ASSERT_TRUE(sim.set_window_pos(a, platform::kInsertTopmost, 0, 0, 0, 0, flags).ok());
  EXPECT_TRUE(sim.topmost_of(a));
  EXPECT_EQ(index(a), 0);
  // A normal window raised to the top stays below the topmost band (the taskbar, a).
  ASSERT_TRUE(sim.set_window_pos(b, platform::kInsertTop, 0, 0, 0, 0, flags).ok());
  EXPECT_GT(index(b), index(a));
  EXPECT_GT(index(b), index(sim.taskbar()));

  ASSERT_TRUE(sim.set_window_pos(a, platform::kInsertNoTopmost, 0, 0, 0, 0, flags).ok());
  EXPECT_FALSE(sim.topmost_of(a));
  EXPECT_LT(index(a), index(b));  // directly behind the topmost band
  ASSERT_TRUE(sim.set_window_pos(a, b, 0, 0, 0, 0, flags).ok());
  // Inserting after b means directly behind it, one index further down.
  EXPECT_EQ(index(a), index(b) + 1);
  ASSERT_TRUE(sim.set_window_pos(b, platform::kInsertBottom, 0, 0, 0, 0, flags).ok());
  EXPECT_EQ(index(b), static_cast<long>(top().size()) - 1);

  // A window of another parent cannot be the one to insert after.
  const WindowHandle child = add(sim, {0, 0, 5, 5}, b);
  // The child's siblings are the children of b, and a is not one of them. Code 87 is the Windows
  // invalid parameter error.
  EXPECT_EQ(sim.set_window_pos(child, a, 0, 0, 0, 0, flags).error().code, 87);
}

TEST(SimWindows, VisibilityIsTheStyleBitOfTheWindowAndOfItsParents) {
  SimDesktopLayer sim;
  const WindowHandle parent = add(sim, {0, 0, 100, 100});
  const WindowHandle child = add(sim, {0, 0, 10, 10}, parent);
  // The answer is whether the window was visible before the call, not whether the call worked:
  // true when hiding a shown window, false when showing a hidden one.
  EXPECT_TRUE(sim.show_window(parent, platform::kShowHide));
  EXPECT_FALSE(sim.is_visible(child));
  EXPECT_FALSE(sim.show_window(parent, platform::kShowNoActivate));
  EXPECT_TRUE(sim.is_visible(child));
  // Writing a style without WS_VISIBLE hides, with it shows, as on Windows.
  const auto previous = sim.set_style(child, platform::kStyleChild);
  // The old style still has the visible bit, so hiding the parent had left the child's own style
  // alone; the child was invisible only through its parent.
  EXPECT_EQ(previous.value, platform::kStyleChild | platform::kStyleVisible);
  EXPECT_FALSE(sim.is_visible(child));
  ASSERT_FALSE(sim.set_style(child, platform::kStyleChild | platform::kStyleVisible).failed());
  EXPECT_TRUE(sim.is_visible(child));
  // EnableWindow answers whether the window was disabled.
  EXPECT_FALSE(sim.enable_window(child, false));
  EXPECT_FALSE(sim.enabled_of(child));
  EXPECT_TRUE(sim.enable_window(child, true));
  // The disabled state is kept as a style bit, so enabling the window must clear it there as well.
  EXPECT_EQ(sim.style_of(child) & platform::kStyleDisabled, 0u);
}

TEST(SimWindows, PlacementIsTheRestoredRectangleAndItsShowCommand) {
  SimDesktopLayer sim;
  const WindowHandle w = add(sim, {100, 100, 500, 400});
  sim.set_zoomed(w, true);
  sim.move_window(w, {0, 0, 1920, 1040});  // a maximised window fills the work area
  // Hiding comes before the placement is read, to show that a hidden window still reports its
  // maximised state.
  ASSERT_TRUE(sim.show_window(w, platform::kShowHide));
  platform::WindowPlacement p = sim.placement(w).value();
  EXPECT_EQ(p.length, 44u);
  // 3 is SW_SHOWMAXIMIZED, although the window is hidden at this moment.
  EXPECT_EQ(p.show_cmd, 3u);

  p.show_cmd = 1;
  p.normal_position = {200, 200, 600, 500};
  // One call does three things: it shows the window, ends the maximised state and moves it to the
  // restored rectangle.
  ASSERT_TRUE(sim.set_placement(w, p).ok());
  EXPECT_TRUE(sim.is_visible(w));  // SW_SHOWNORMAL shows it
  EXPECT_FALSE(sim.is_zoomed(w));
  EXPECT_EQ(sim.window_rect(w).value(), (ScreenRect{200, 200, 600, 500}));
  // The length works as a check on the structure: 44 was accepted above, and 40 is refused with
  // the invalid parameter code.
  p.length = 40;
  EXPECT_EQ(sim.set_placement(w, p).error().code, 87);
}

// A DPI-unaware thread at 150 % sees the desktop at 96 DPI; its writes are
// scaled up. Per-monitor aware threads and the physical calls see pixels.
TEST(SimDpi, UnawareThreadsSeeScaledCoordinatesAndPerMonitorThreadsSeePixels) {
  SimDesktopConfig c;
  // 144 DPI is 1.5 times 96, so an unaware thread reads pixels divided by 1.5 and its writes are
  // multiplied by 1.5.
  c.dpi = 144;
  SimDesktopLayer sim(c);
  ask_for_worker(sim);
  const WindowHandle worker = sim.target_worker();
  const WindowHandle w = add(sim, {300, 150, 900, 600});
  sim.set_frame(w, ScreenRect{303, 150, 897, 597});
  sim.set_cursor({1282, 508});

  struct Row {
    DpiContext context;
    ScreenRect rect;
    ScreenRect client;
    Point cursor;
    Point to_client;
    ScreenRect after_move;
  };
  // In the unaware row 300 / 1.5 = 200, and the cursor's 1282 / 1.5 = 854.67 is rounded to 855.
  // The move to 100, 100 with size 100 by 100 lands at 150, 150 with size 150 by 150, so it ends
  // at 300, 300.
  const Row rows[] = {
      {DpiContext::Unaware, {200, 100, 600, 400}, {0, 0, 400, 300}, {855, 339}, {855, 339}, {150, 150, 300, 300}},
      {DpiContext::PerMonitorV2,
       {300, 150, 900, 600},
       {0, 0, 600, 450},
       {1282, 508},
       {1282, 508},
       {100, 100, 200, 200}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.context));
    // The previous row left the window moved, so it is put back first. This helper takes pixels
    // whatever the thread's context is, which is still the unaware one when the second row starts.
    sim.move_window(w, {300, 150, 900, 600});
    const auto previous = sim.set_thread_dpi_context(row.context);
    ASSERT_TRUE(previous.ok());
    EXPECT_EQ(sim.thread_dpi_context(), row.context);
    EXPECT_EQ(sim.window_rect(w).value(), row.rect);
    EXPECT_EQ(sim.client_rect(w).value(), row.client);
    EXPECT_EQ(sim.cursor_pos().value(), row.cursor);
    EXPECT_EQ(sim.screen_to_client(worker, row.cursor).value(), row.to_client);
    // The physical cursor and the frame bounds are the same in both rows, as they are not scaled
    // for the thread.
    EXPECT_EQ(sim.physical_cursor_pos().value(), (Point{1282, 508}));
    EXPECT_EQ(sim.frame_bounds(w).value(), (ScreenRect{303, 150, 897, 597}));
    ASSERT_TRUE(sim.set_window_pos(w, 0, 100, 100, 100, 100, platform::kPosNoZOrder).ok());
    // rect_of reads the stored pixels, so the scaling of an unaware write can be seen from the
    // unaware thread itself.
    EXPECT_EQ(sim.rect_of(w), row.after_move);
  }
  // The switch answers the context it replaced; other threads start unaware.
  EXPECT_EQ(sim.set_thread_dpi_context(DpiContext::Unaware).value(), DpiContext::PerMonitorV2);
  ASSERT_TRUE(sim.set_thread_dpi_context(DpiContext::PerMonitorV2).ok());
  sim.move_window(w, {150, 150, 350, 350});
  std::optional<ScreenRect> seen;
  // The context belongs to the thread: the new one is unaware although this one was just set to
  // per-monitor, and it reads 350 / 1.5 = 233. The join makes the result ready before it is
  // compared.
  std::thread([&] { seen = sim.window_rect(w).value(); }).join();
  EXPECT_EQ(seen, (ScreenRect{100, 100, 233, 233}));
  EXPECT_EQ(sim.window_rect(w).value(), (ScreenRect{150, 150, 350, 350}));
}

TEST(SimFailures, ACallFailsOnTheChosenTurnForTheChosenWindowWithTheSystemText) {
  SimDesktopLayer sim;
  const WindowHandle tank = add(sim, {0, 0, 100, 100});
  const WindowHandle other = add(sim, {0, 0, 100, 100});

  SimFailure second;
  second.call = "SetWindowLongPtrW";
  // Turns are counted per system call, not per method: set_style and set_ex_style both count as
  // SetWindowLongPtrW, so the second of them fails.
  second.nth = 2;
  sim.fail(second);
  EXPECT_FALSE(sim.set_style(tank, kPopupVisible).failed());
  const auto failed = sim.set_ex_style(tank, 0x80);
  ASSERT_TRUE(failed.failed());
  EXPECT_EQ(failed.last_error.code, 5);
  EXPECT_EQ(failed.last_error.text, "Access is denied.");
  EXPECT_EQ(sim.ex_style_of(tank), 0u);  // a failed write changes nothing
  // The third write goes through because this failure fires once.
  EXPECT_FALSE(sim.set_ex_style(tank, 0x80).failed());

  SimFailure only_tank;
  only_tank.call = "SetWindowPos";
  only_tank.window = tank;
  only_tank.code = platform::kErrorInvalidWindowHandle;
  // A count of -1 keeps the failure armed until clear_failures, and the window filter lets the
  // same call on the other window pass.
  only_tank.times = -1;
  sim.fail(only_tank);
  EXPECT_TRUE(sim.set_window_pos(other, 0, 5, 5, 10, 10, platform::kPosNoZOrder).ok());
  for (int i = 0; i < 3; ++i) {
    const auto e = sim.set_window_pos(tank, 0, 5, 5, 10, 10, platform::kPosNoZOrder);
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(e.error().text, "Invalid window handle.");
  }
  EXPECT_EQ(sim.rect_of(tank), (ScreenRect{0, 0, 100, 100}));
  sim.clear_failures();
  EXPECT_TRUE(sim.set_window_pos(tank, 0, 5, 5, 10, 10, platform::kPosNoZOrder).ok());

  // The short form hits the next call only, here with its own text in place of the system's.
  sim.fail("GetWindowRect", 1460, "The wait ran out.");
  EXPECT_EQ(sim.window_rect(tank).error().text, "The wait ran out.");
  EXPECT_TRUE(sim.window_rect(tank).ok());
  // The failed call counts as well as the successful one.
  EXPECT_EQ(sim.calls("GetWindowRect"), 2);
  EXPECT_EQ(sim.call_log().back().window, tank);
}

// A zero answer with no last error is a success of an ambiguous call: the
// work is done.
TEST(SimFailures, AZeroAnswerWithoutAnErrorStillDoesTheWork) {
  SimDesktopLayer sim;
  ask_for_worker(sim);
  const WindowHandle worker = sim.target_worker();
  const WindowHandle tank = add(sim, {10, 10, 110, 110});
  // Code 0 arms a zero answer without an error. One is set for each call, and client_origin is the
  // method that uses MapWindowPoints.
  for (const char* call : {"SetParent", "SetWindowLongPtrW", "MapWindowPoints"}) sim.fail(call, 0);

  const auto parent = sim.set_parent(tank, worker);
  EXPECT_EQ(parent.value, 0u);
  // Failure is judged by the last error, not by the zero value, so callers must test failed() and
  // not the value.
  EXPECT_FALSE(parent.failed());
  EXPECT_EQ(sim.parent_of(tank), worker);

  const auto style = sim.set_style(tank, platform::kStyleChild | platform::kStyleVisible);
  EXPECT_EQ(style.value, 0u);
  EXPECT_FALSE(style.failed());
  EXPECT_EQ(sim.style_of(tank), platform::kStyleChild | platform::kStyleVisible);

  const auto origin = sim.client_origin(tank);
  EXPECT_FALSE(origin.failed());
  EXPECT_EQ(origin.value, (Point{10, 10}));

  // A real failure of the same calls fails and changes nothing.
  sim.fail("SetParent", 5);
  const auto refused = sim.set_parent(tank, 0);
  EXPECT_TRUE(refused.failed());
  EXPECT_EQ(sim.parent_of(tank), worker);
  // An unknown handle fails by itself, with no failure armed for it.
  EXPECT_TRUE(sim.set_parent(9999, worker).failed());
}

TEST(SimHotkeys, AKeyHasOneOwnerAndReachesItsWindowsHook) {
  SimDesktopLayer sim;
  const WindowHandle tank = add(sim, {0, 0, 10, 10});
  const WindowHandle other = add(sim, {0, 0, 10, 10});
  int pressed = 0;
  platform::WindowHooks hooks;
  hooks.on_hotkey = [&](int id) {
    EXPECT_EQ(id, 19253);
    ++pressed;
  };
  ASSERT_TRUE(sim.install_window_hooks(tank, hooks).ok());
  const std::uint32_t mods = platform::kModAlt | platform::kModShift;

  // kModNoRepeat is not part of the key's identity: the attempts below leave it out and still
  // collide with this registration.
  ASSERT_TRUE(sim.register_hotkey(tank, 19253, mods | platform::kModNoRepeat, 0x45).ok());
  // The owner itself is refused too, even under another id, because the key combination is what
  // must be unique.
  for (WindowHandle w : {other, tank}) {
    const auto again = sim.register_hotkey(w, 7, mods, 0x45);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().code, platform::kErrorHotkeyAlreadyRegistered);
    EXPECT_EQ(again.error().text, "Hot key is already registered.");
  }
  EXPECT_TRUE(sim.press_hotkey(mods, 0x45));
  EXPECT_FALSE(sim.press_hotkey(mods, 0x45, /*repeat=*/true));
  // The repeated press was swallowed, so the hook ran for the first one only.
  EXPECT_EQ(pressed, 1);

  sim.unregister_hotkey(tank, 19253);
  EXPECT_FALSE(sim.hotkey_owner(mods, 0x45).has_value());
  EXPECT_FALSE(sim.press_hotkey(mods, 0x45));
  // The key is taken here without any window of the test, as if another program held it, and
  // registering it must then fail.
  sim.claim_hotkey(mods, 0x45);
  EXPECT_EQ(sim.register_hotkey(tank, 19253, mods | platform::kModNoRepeat, 0x45).error().code,
            platform::kErrorHotkeyAlreadyRegistered);
}

TEST(SimHooks, DestroyingAWindowRunsItsHookAndItsChildrenGoWithIt) {
  SimDesktopLayer sim;
  const WindowHandle parent = add(sim, {0, 0, 10, 10});
  const WindowHandle child = add(sim, {0, 0, 5, 5}, parent);
  int destroyed = 0;
  int display = 0;
  platform::WindowHooks hooks;
  hooks.on_destroyed = [&] {
    ++destroyed;
    // The child is already gone from the desktop when its hook runs, and the hook must be able to
    // query the desktop at that point.
    EXPECT_FALSE(sim.is_window(child));  // the hook may call back in
  };
  hooks.on_display_change = [&] { ++display; };
  ASSERT_TRUE(sim.install_window_hooks(child, hooks).ok());
  sim.fire_display_change();
  EXPECT_EQ(display, 1);
  // Only the child has hooks, so the count of one shows that destroying the parent reached it.
  sim.destroy_window(parent);
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(sim.is_window(parent));
  EXPECT_EQ(sim.install_window_hooks(child, hooks).error().code, platform::kErrorInvalidWindowHandle);
}

// The test application's windows are windows of this program on the
// simulated desktop, one record with the shell's.
class SimOwnWindows : public test_support::TankFixture {};

TEST_F(SimOwnWindows, TheTankWindowIsKnownByItsHandleAndSharesItsRectangle) {
  test_support::TestWindow& tank = open_tank();
  tank.rect = {40, 50, 690, 972};
  tank.visible = true;
  SimDesktopLayer& sim = sim_desktop();
  const WindowHandle handle = tank.native_handle().value();
  ASSERT_TRUE(sim.is_window(handle));
  // The application's rectangle is position and size, the desktop's is edges: 40 + 690 = 730 and
  // 50 + 972 = 1022.
  EXPECT_EQ(sim.window_rect(handle).value(), (ScreenRect{40, 50, 730, 1022}));
  EXPECT_EQ(sim.ancestor_parent(handle), sim.desktop_root());
  EXPECT_TRUE(sim.is_visible(handle));

  // What the shell changes the desktop sees, and the other way round.
  tank.rect = {0, 0, 634, 1076};
  EXPECT_EQ(sim.window_rect(handle).value(), (ScreenRect{0, 0, 634, 1076}));
  sim.show_window(handle, platform::kShowHide);
  ASSERT_TRUE(sim.set_window_pos(handle, 0, 1286, 0, 634, 1076, platform::kPosNoZOrder).ok());
  // The desktop's write lands in the application's window in position and size form, without a
  // copy that would need syncing.
  EXPECT_EQ(tank.rect, (shell::Rect{1286, 0, 634, 1076}));
  EXPECT_FALSE(tank.visible);
  EXPECT_TRUE(tank.calls.empty());  // the shell's own log stays the program's

  // Closing the window destroys it: its hook runs, and its hotkey stays
  // registered unless the hook gives it up, as on Windows.
  int destroyed = 0;
  platform::WindowHooks hooks;
  hooks.on_destroyed = [&] { ++destroyed; };
  ASSERT_TRUE(sim.install_window_hooks(handle, hooks).ok());
  const std::uint32_t mods = platform::kModAlt | platform::kModShift | platform::kModNoRepeat;
  ASSERT_TRUE(sim.register_hotkey(handle, 19253, mods, 0x45).ok());
  app->close("main");
  // The hotkey still names the closed window's handle, so cleaning up is the hook's job.
  EXPECT_EQ(sim.hotkey_owner(mods, 0x45), handle);
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(sim.is_window(handle));
}

TEST(SimExplorer, ExplorerCanMoveAWindowRightAfterACall) {
  SimDesktopLayer sim;
  ask_for_worker(sim);
  const WindowHandle worker = sim.target_worker();
  const WindowHandle tank = add(sim, {0, 0, 100, 100});
  ASSERT_FALSE(sim.set_parent(tank, worker).failed());
  // The shift is armed before the call it follows, and it moves the window 12 pixels up once that
  // call is done.
  sim.shift_after("SetWindowPos", tank, 0, -12);
  const auto flags = platform::kPosNoActivate | platform::kPosFrameChanged;
  ASSERT_TRUE(sim.set_window_pos(tank, platform::kInsertBottom, 950, 40, 665, 936, flags).ok());
  // The WorkerW starts at 0, 0 here, so client and screen positions agree: 40 - 12 = 28 and 976 -
  // 12 = 964.
  EXPECT_EQ(sim.window_rect(tank).value(), (ScreenRect{950, 28, 1615, 964}));
  ASSERT_TRUE(sim.set_window_pos(tank, platform::kInsertBottom, 950, 40, 665, 936, flags).ok());
  // The shift was used up by the first call, so repeating the same request puts the window where
  // it was asked to be.
  EXPECT_EQ(sim.window_rect(tank).value(), (ScreenRect{950, 40, 1615, 976}));
}

}  // namespace
