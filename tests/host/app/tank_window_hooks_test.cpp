/*
 * Checks how the tank window reacts to its exit hotkey, to display changes and to being closed,
 * with a simulated desktop layer in place of real system calls. A simulated event reaches the
 * installed hook, which only posts a closure; the effect shows once run_posted() has drained the
 * queue, so the tests trigger, pump, then compare. Failures come back as wallpaper-error events,
 * collected as strings. The last test runs the tray's exit action against the same tank state.
 */
#include "app/tank_window_hooks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tray_actions.hpp"
#include "support/pressed_tank.hpp"

namespace {

using desktop::Coverage;
using desktop::TankTier;
using shell::Rect;

// Holds just the keys pressed; the registration is looked up as 0x4005, which is this value (1 | 4
// = 0x5) plus the Win32 no-repeat bit 0x4000.
constexpr std::uint32_t kAltShift = platform::kModAlt | platform::kModShift;
constexpr Rect kMiniWindow{1286, 0, 634, 1036};

class TankWindowHooks : public test_support::TankFixture {
 protected:
  TankWindowHooks() {
    window = &open_tank();
    window->rect = kMiniWindow;
    window->visible = true;
    app->listen("main", "wallpaper-error");
    handle = window->native_handle().value();
  }
  // Runs before the base fixture's members are destroyed, so drop_session can still reach them.
  ~TankWindowHooks() override { test_support::drop_session(*this); }

  platform::sim::SimDesktopLayer& sim() { return sim_desktop(); }
  // Pumps first, since a report may still sit in a posted closure, then filters the whole delivery
  // list without clearing it.
  std::vector<std::string> reports() {
    app->run_posted();
    std::vector<std::string> out;
    for (const auto& d : app->delivered())
      if (d.event == "wallpaper-error") out.push_back(d.payload.get<std::string>());
    return out;
  }

  // Borrowed from the fixture, not owned; a test that closes "main" goes on with handle instead.
  test_support::TestWindow* window = nullptr;
  platform::WindowHandle handle = 0;
};

TEST_F(TankWindowHooks, TheHotkeyIsRegisteredOnlyOnceTheHooksAreInPlaceAndFailuresAreReported) {
  struct Case {
    const char* what;
    bool hooks_fail;
    bool key_taken;
    std::vector<std::string> reported;
    bool hooked;
    bool registered;
  };
  const Case cases[] = {
      {"both", false, false, {}, true, true},
      {"the hooks fail",
       true,
       false,
       {"无法设置全局热键监听: Not enough memory resources are available to process this command. (os error 8)"},
       false,
       false},
      {"another program owns the key",
       false,
       true,
       {"Alt+Shift+E 注册失败，请使用托盘或工作台退出: Hot key is already registered. (os error 1409)"},
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new harness per case keeps an injected failure, a claimed key or a call count from leaking
    // into the next case.
    test_support::TankHarness h;
    test_support::TestWindow& w = h.open_tank();
    h.app->listen("main", "wallpaper-error");
    const platform::WindowHandle tank = w.native_handle().value();
    if (c.hooks_fail) h.sim_desktop().fail("SetWindowSubclass", 8);
    // Claimed before the install, so the tank's own registration is the one refused with error
    // 1409.
    if (c.key_taken) h.sim_desktop().claim_hotkey(0x4005, 0x45);

    app::install_tank_window_hooks(*h.app, tank);
    h.app->run_posted();
    std::vector<std::string> got;
    for (const auto& d : h.app->delivered())
      if (d.event == "wallpaper-error") got.push_back(d.payload.get<std::string>());
    EXPECT_EQ(got, c.reported);
    EXPECT_EQ(h.sim_desktop().hooks_installed(tank), c.hooked);
    // No owner and a foreign owner both differ from the tank's handle, so both failing cases give
    // false here.
    EXPECT_EQ(h.sim_desktop().hotkey_owner(0x4005, 0x45) == std::optional<platform::WindowHandle>(tank), c.registered);
    // A taken key still costs one attempt. Failed hooks mean no attempt, as nothing would be there
    // to handle the key.
    EXPECT_EQ(h.sim_desktop().calls("RegisterHotKey"), c.hooks_fail ? 0 : 1);
  }
}

TEST_F(TankWindowHooks, AltShiftETakesTheTankOutOfTheDesktop) {
  app::install_tank_window_hooks(*app, handle);
  const test_support::PressedTank pressed = test_support::press_tank_in(*this, true);
  ASSERT_TRUE(sim().press_hotkey(kAltShift, 0x45));
  EXPECT_TRUE(tank().attached) << "the hook only posts";
  app->run_posted();
  EXPECT_FALSE(tank().attached);
  EXPECT_FALSE(state().wallpaper_session.lock()->has_value());
  EXPECT_TRUE(pressed.watcher_ended->load());
  EXPECT_EQ(window->rect, kMiniWindow);

  // Held down, it does not repeat.
  EXPECT_FALSE(sim().press_hotkey(kAltShift, 0x45, true));

  // A leave that fails is reported.
  (void)test_support::press_tank_in(*this, true);
  // Busy refuses the leave, not the key press: press_hotkey still returns true and the refusal
  // arrives as a report.
  state().busy = true;
  ASSERT_TRUE(sim().press_hotkey(kAltShift, 0x45));
  EXPECT_EQ(reports(), std::vector<std::string>{"正在切换鱼缸模式"});
  state().busy = false;
}

// Another hotkey of the tank window is not the exit: only the exit's id
// takes the tank out of the desktop.
TEST_F(TankWindowHooks, OnlyTheExitHotkeyTakesTheTankOutOfTheDesktop) {
  app::install_tank_window_hooks(*app, handle);
  (void)test_support::press_tank_in(*this, true);
  constexpr int kOtherId = app::kExitHotkeyId + 1;
  ASSERT_TRUE(sim().register_hotkey(handle, kOtherId, kAltShift, 0x51).ok());
  ASSERT_TRUE(sim().press_hotkey(kAltShift, 0x51));
  app->run_posted();
  EXPECT_TRUE(tank().attached);
  EXPECT_TRUE(state().wallpaper_session.lock()->has_value());
  // The same tank then leaves on the exit key, so it was able to leave before and the id made the
  // difference.
  ASSERT_TRUE(sim().press_hotkey(kAltShift, 0x45));
  app->run_posted();
  EXPECT_FALSE(tank().attached);
}

TEST_F(TankWindowHooks, ADisplayChangeRePlacesOnlyADetachedTankThatNoSwitchIsPlacing) {
  app::install_tank_window_hooks(*app, handle);
  struct Case {
    const char* what;
    bool attached;
    bool busy;
    bool placed;
  };
  const Case cases[] = {
      {"detached", false, false, true},
      {"during a mode switch", false, true, false},
      {"attached", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desktop::tank_state_guard(state())->attached = c.attached;
    state().busy = c.busy;
    // A rectangle unlike the expected placement, so finding it unchanged shows that nothing was
    // placed.
    window->rect = {10, 10, 200, 200};
    // The taskbar moved to the left edge.
    monitors->set_monitors({{{0, 0, 1920, 1080}, {48, 0, 1920, 1080}}});
    sim().fire_display_change();
    app->run_posted();
    // With the work area starting at 48 the width drops from 634 to 618, and 1302 + 618 = 1920
    // keeps the tank at the right edge.
    EXPECT_EQ(window->rect, (c.placed ? Rect{1302, 0, 618, 1076} : Rect{10, 10, 200, 200}));
    state().busy = false;
  }
}

TEST_F(TankWindowHooks, ARePlacementThatFailsIsReported) {
  window->fail_next("set_rect", "BadWindow");
  // Called directly, so neither the hooks nor a display change is needed to reach the failure.
  app::replace_tank_task(*app);
  EXPECT_EQ(reports(), std::vector<std::string>{"调整鱼缸窗口位置和尺寸失败: BadWindow"});
  // Without the tank page the report still reaches standard error.
  app->close("main");
  ::testing::internal::CaptureStderr();
  app::replace_tank_task(*app);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Marevo: 主窗口不存在\n");
}

TEST_F(TankWindowHooks, TheHotkeyGoesWithTheWindow) {
  app::install_tank_window_hooks(*app, handle);
  ASSERT_EQ(sim().hotkey_owner(0x4005, 0x45), handle);
  // Closing must release the key exactly once. The handle is kept as a plain value for the lookups
  // afterwards.
  app->close("main");
  (void)sim().is_window(handle);  // the simulation learns the window is gone
  EXPECT_EQ(sim().calls("UnregisterHotKey"), 1);
  EXPECT_EQ(sim().hotkey_owner(0x4005, 0x45), std::nullopt);
}

// There is something to leave when the tank is attached or in the wallpaper tier, so the giant
// tank counts although it is detached.
TEST_F(TankWindowHooks, TheTraysLeaveRunsOnlyWhenThereIsSomethingToLeave) {
  struct Case {
    const char* what;
    TankTier tier;
    bool attached;
    bool left;
  };
  const Case cases[] = {
      {"an attached mini tank", TankTier::mini, true, true},
      {"a giant tank that is not attached", TankTier::wallpaper, false, true},
      {"a detached mini tank", TankTier::mini, false, false},
      {"a large tank", TankTier::large, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.attached) {
      (void)test_support::press_tank_in(*this, c.tier == TankTier::mini);
    } else {
      // The guard ends with this block, before tank() reads the state below.
      auto t = desktop::tank_state_guard(state());
      t->tier = c.tier;
      t->attached = false;
    }
    const std::uint64_t revision = tank().revision;
    ASSERT_TRUE(app::run_tray_action(*app, "exit-wallpaper").ok());
    // A real leave raises the revision by one and an idle one keeps it. The attached flag could
    // not tell them apart, being false beforehand in three of the four cases.
    EXPECT_EQ(tank().revision, revision + (c.left ? 1 : 0));
    EXPECT_FALSE(tank().attached);
  }
}

}  // namespace
