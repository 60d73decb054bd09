#include "platform/linux/x11_window_rules.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace platform::linux_x11 {
namespace {

// The X protocol's modifier masks and keysyms (X.h's own names clash with
// the test framework's).
constexpr std::uint32_t ShiftMask = 1u << 0, LockMask = 1u << 1, ControlMask = 1u << 2, Mod1Mask = 1u << 3,
                        Mod2Mask = 1u << 4, Mod4Mask = 1u << 6;
constexpr std::uint32_t XK_e = 0x0065, XK_7 = 0x0037, XK_F12 = 0xffc9;

TEST(X11WindowRules, ClassNamesFollowTheWindowType) {
  struct Case {
    std::string wm_class;
    bool desktop, dock;
    std::string expected;
  } cases[] = {
      {"Pcmanfm", true, false, "Progman"},      // a file manager's desktop plays Explorer's
      {"Tint2", false, true, "Shell_TrayWnd"},  // a panel plays the taskbar
      {"Firefox", false, false, "Firefox"},     // everything else: WM_CLASS's class part
      {"", false, false, ""},
      {std::string(200, 'a'), false, false, std::string(128, 'a')},
  };
  for (const Case& c : cases) EXPECT_EQ(reported_class(c.wm_class, c.desktop, c.dock), c.expected) << c.wm_class;
}

TEST(X11WindowRules, LongClassesAreCutAtACharacterBoundary) {
  // 127 ASCII bytes, then a two-byte character across the limit.
  const std::string cls = std::string(127, 'a') + "\xC3\xA9" + "tail";
  EXPECT_EQ(reported_class(cls, false, false), std::string(127, 'a'));
}

TEST(X11WindowRules, ZoomedAndIconicFromTheWindowState) {
  struct Case {
    NetWmState state;
    std::optional<std::uint32_t> icccm;
    bool zoomed, iconic;
  } cases[] = {
      {{true, true, false}, 1, true, false},
      {{true, false, false}, 1, false, false},  // maximised one way only: not zoomed
      {{false, true, false}, std::nullopt, false, false},
      {{false, false, true}, 1, false, true},                   // _NET_WM_STATE_HIDDEN
      {{false, false, false}, kIcccmIconicState, false, true},  // ICCCM Iconic without EWMH
      {{true, true, true}, kIcccmIconicState, true, true},
      {{}, std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zoomed(c.state), c.zoomed);
    EXPECT_EQ(iconic(c.state, c.icccm), c.iconic);
  }
}

TEST(X11WindowRules, OnlyAnotherWorkspaceCloaks) {
  struct Case {
    std::optional<std::uint32_t> window, current;
    bool cloaked;
  } cases[] = {
      {1, 0, true},
      {0, 0, false},
      {kAllWorkspaces, 2, false},  // sticky windows show on every workspace
      {std::nullopt, 0, false},
      {3, std::nullopt, false},  // no workspaces at all
  };
  for (const Case& c : cases) EXPECT_EQ(on_other_workspace(c.window, c.current), c.cloaked);
}

TEST(X11WindowRules, EveryLockCombinationIsGrabbed) {
  const std::uint32_t alt_shift = Mod1Mask | ShiftMask;
  EXPECT_EQ(grab_masks(alt_shift, Mod2Mask),
            (std::vector<std::uint32_t>{alt_shift, alt_shift | LockMask, alt_shift | Mod2Mask,
                                        alt_shift | Mod2Mask | LockMask}));
  // Without a Num Lock key only Caps Lock doubles the grab.
  EXPECT_EQ(grab_masks(alt_shift, 0), (std::vector<std::uint32_t>{alt_shift, alt_shift | LockMask}));
}

TEST(X11WindowRules, HotkeyModifiersAndKeys) {
  EXPECT_EQ(x_modifiers(kModAlt | kModShift | kModNoRepeat), std::optional<std::uint32_t>(Mod1Mask | ShiftMask));
  EXPECT_EQ(x_modifiers(kModControl | kModWin), std::optional<std::uint32_t>(ControlMask | Mod4Mask));
  EXPECT_EQ(x_modifiers(0x0010), std::nullopt);  // a bit no X modifier stands for
  EXPECT_EQ(keysym_of_virtual_key(0x45), std::optional<std::uint32_t>(XK_e));
  EXPECT_EQ(keysym_of_virtual_key('7'), std::optional<std::uint32_t>(XK_7));
  EXPECT_EQ(keysym_of_virtual_key(0x7B), std::optional<std::uint32_t>(XK_F12));
  EXPECT_EQ(keysym_of_virtual_key(0x0D), std::nullopt);
}

TEST(X11WindowRules, HeldKeysDoNotRepeatTheHotkey) {
  const std::uint32_t e = 26, other = 40;
  // Detectable auto-repeat: presses without releases while held.
  RepeatFilter held;
  EXPECT_TRUE(held.press(e, 100));
  EXPECT_FALSE(held.press(e, 130));
  EXPECT_FALSE(held.press(e, 160));
  held.release(e, 170);
  EXPECT_TRUE(held.press(e, 400));

  // Classic auto-repeat: each repeat is a release and a press at one time.
  RepeatFilter classic;
  EXPECT_TRUE(classic.press(e, 100));
  classic.release(e, 130);
  EXPECT_FALSE(classic.press(e, 130));
  classic.release(e, 160);
  EXPECT_FALSE(classic.press(e, 160));
  classic.release(e, 170);
  EXPECT_TRUE(classic.press(e, 300));  // a new press after a real release

  // A different key in between starts a new hold.
  RepeatFilter mixed;
  EXPECT_TRUE(mixed.press(e, 10));
  mixed.release(e, 20);
  EXPECT_TRUE(mixed.press(other, 20));
  EXPECT_TRUE(mixed.press(e, 30));
}

TEST(X11WindowRules, TranslucencyAndShapesMakeAWindowLayered) {
  struct Case {
    Blending blending;
    bool layered;
    std::optional<std::uint32_t> flags;  // nothing: the attributes cannot be read
    std::uint8_t alpha;
  } cases[] = {
      {{}, false, std::nullopt, 0},                             // a plain window
      {{false, 0xF9000000u, false}, true, kLayeredAlpha, 249},  // let through
      {{false, 0xFA000000u, false}, true, kLayeredAlpha, 250},  // covers
      {{false, 0xFAFFFFFFu, false}, true, kLayeredAlpha, 250},  // the low bytes are below one step
      {{false, 0xFFFFFFFFu, false}, true, kLayeredAlpha, 255},
      {{false, std::nullopt, true}, true, kLayeredColorKey, 255},  // a shaped window
      {{false, 0xFF000000u, true}, true, kLayeredAlpha | kLayeredColorKey, 255},
      {{true, std::nullopt, false}, true, std::nullopt, 0},  // per-pixel alpha
      {{true, 0xFF000000u, false}, true, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blending.opacity.value_or(0));
    EXPECT_EQ(is_layered(c.blending), c.layered);
    const auto attributes = layered_attributes_of(c.blending);
    ASSERT_EQ(attributes.has_value(), c.flags.has_value());
    if (!attributes) continue;
    EXPECT_EQ(attributes->flags, *c.flags);
    EXPECT_EQ(attributes->alpha, c.alpha);
  }
}

TEST(X11WindowRules, TheNearestMonitorIsTheMostOverlappedThenTheClosest) {
  const std::vector<ScreenRect> monitors = {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}, {-1280, 0, 0, 1024}};
  struct Case {
    ScreenRect rect;
    std::optional<std::size_t> expected;
  } cases[] = {
      {{100, 100, 900, 700}, 0},       {{1800, 0, 2100, 600}, 1},  // more of it on the right one
      {{1820, 0, 2020, 600}, 0},                                   // half and half: the first
      {{-50, 1100, 10, 1200}, 0},                                  // below the screens: the closest
      {{-1400, 1030, -1300, 1100}, 2}, {{5000, -900, 5100, -800}, 1},
      {{900, 500, 900, 500}, 0},  // an empty rectangle inside one
  };
  for (const Case& c : cases) EXPECT_EQ(nearest_monitor(monitors, c.rect), c.expected) << c.rect.left;
  EXPECT_EQ(nearest_monitor({}, {0, 0, 10, 10}), std::nullopt);
}

TEST(X11WindowRules, TheWindowsAboveComeFromOneStackingOrder) {
  const std::vector<std::uint32_t> bottom_up = {0x11, 0x22, 0x33, 0x44};
  constexpr std::uint32_t kRoot = 0x1;
  struct Case {
    std::uint32_t window;
    std::size_t limit;
    std::optional<std::vector<std::uint32_t>> expected;
  } cases[] = {
      {0x22, 256, std::vector<std::uint32_t>{0x33, 0x44}},               // the nearest first
      {kRoot, 256, std::vector<std::uint32_t>{0x11, 0x22, 0x33, 0x44}},  // the root lies under all
      {0x44, 256, std::vector<std::uint32_t>{}},                         // the top one
      {0x11, 2, std::vector<std::uint32_t>{0x22, 0x33}},                 // no more than the limit
      {0x99, 256, std::nullopt},                                         // not in this order
  };
  for (const Case& c : cases) EXPECT_EQ(windows_above_in(bottom_up, c.window, kRoot, c.limit), c.expected) << c.window;
  EXPECT_EQ(windows_above_in({}, 0x11, kRoot, 256), std::nullopt);
}

TEST(X11WindowRules, TheWorkAreaIsCutToTheMonitor) {
  const ScreenRect left{0, 0, 1920, 1080};
  const ScreenRect right{1920, 0, 3840, 1080};
  const ScreenRect work{0, 0, 3840, 1040};
  EXPECT_EQ(work_area_of(left, work), (ScreenRect{0, 0, 1920, 1040}));
  EXPECT_EQ(work_area_of(right, work), (ScreenRect{1920, 0, 3840, 1040}));
  EXPECT_EQ(work_area_of(left, std::nullopt), left);
  EXPECT_EQ(work_area_of(right, ScreenRect{0, 0, 1920, 1080}), right);  // missed: the whole monitor
}

}  // namespace
}  // namespace platform::linux_x11
