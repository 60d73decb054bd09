/*
 * Presses a simulated tank window into the desktop layer behind the icons and checks where it
 * lands, what is recorded and what a failed attempt leaves behind. AttachBench opens the window
 * and sends the commands; tests make single desktop calls fail, or act between two of them, and
 * then compare window, tank record, preference file and session with what they were. Failures and
 * hooks have to be armed before the attach, and events of earlier switches taken away first, or
 * they would be counted with its own.
 */
#include "wallpaper/attach_desktop.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/wallpaper_mode.hpp"
#include "platform/clock.hpp"
#include "platform/sim/sim_desktop_layer.hpp"
#include "support/files.hpp"
#include "support/tank_fixture.hpp"
#include "wallpaper/leave_desktop.hpp"

namespace {

namespace fs = std::filesystem;
using base::Json;
using platform::ScreenRect;
using platform::WindowHandle;
using platform::sim::ExplorerLayout;
using platform::sim::SimDesktopConfig;
using platform::sim::SimFailure;

// Left, top, right, bottom. Both corners measure 665 by 936; the cat that cat_record describes
// moves the tank 115 to the left and 30 up.
const ScreenRect kDefaultCorner{1065, 70, 1730, 1006};
const ScreenRect kCatCorner{950, 40, 1615, 976};
const ScreenRect kScreen{0, 0, 1920, 1080};

// The tank window open on the simulated desktop, the attach commands
// registered, the sibling cat's sync folder in the scratch roaming folder.
class AttachBench : public test_support::TankHarness {
 public:
  explicit AttachBench(ExplorerLayout layout = ExplorerLayout::IconsInWorkerW)
      : test_support::TankHarness(config(layout)) {
    desktop::register_wallpaper_attachment_commands(registry);
    window = &open_tank();
    window->visible = true;
    handle = window->native_handle().value();
  }

  // The watcher talks to the application: it ends before the application.
  ~AttachBench() override {
    auto session = state().wallpaper_session.lock();
    if (session->has_value()) wallpaper::stop_wallpaper_watcher(**session);
  }

  // Static because it supplies the argument of the base class, at a time when no member of the
  // bench exists yet.
  static SimDesktopConfig config(ExplorerLayout layout) {
    SimDesktopConfig c;
    c.layout = layout;
    return c;
  }

  platform::sim::SimDesktopLayer& sim() { return sim_desktop(); }

  test_support::ReplyCapture attach() { return call("set_wallpaper_attachment", {{"attached", true}}); }

  // The tank as the desktop sees it.
  struct Look {
    WindowHandle parent = 0;
    std::uint64_t style = 0, ex_style = 0;
    std::optional<ScreenRect> rect;
    bool visible = false;
    // Makes "the window is as it was" one comparison of parent, styles, rectangle and visibility.
    bool operator==(const Look&) const = default;
  };
  Look look() {
    return {sim().parent_of(handle), sim().style_of(handle), sim().ex_style_of(handle), sim().rect_of(handle),
            sim().visible_of(handle)};
  }

  fs::path pref_file() const { return data_folder() / "wallpaper-pref.json"; }
  Json pref() const {
    const std::string text = test_support::read_bytes(pref_file());
    // Parsing an empty text would be an error, so it becomes a null Json, which equals none of the
    // expected preferences.
    return text.empty() ? Json() : Json::parse(text);
  }
  bool has_session() { return state().wallpaper_session.lock()->has_value(); }

  // Writes the sibling cat's window record.
  void write_cat(const Json& record) {
    // getenv's answer goes straight into a path, so APPDATA has to be set by the time this runs.
    const fs::path folder = fs::path(std::getenv("APPDATA")) / "Brambel" / "sync";
    fs::create_directories(folder);
    std::ofstream(folder / "cat-window.json") << record.dump();
  }
  static Json cat_record(std::uint64_t ts, Json rect = {{"x", 1400}, {"y", 700}, {"w", 300}, {"h", 300}},
                         double dpi = 1.0) {
    return {{"v", 1}, {"ts", ts}, {"pid", 4242}, {"rect", std::move(rect)}, {"dpi", dpi}, {"visible", true}};
  }

  test_support::TestWindow* window = nullptr;
  WindowHandle handle = 0;
};

TEST(WallpaperAttach, TheMiniTankStandsInTheCatCornerInBothLayouts) {
  struct Case {
    const char* what;
    std::optional<Json> cat;
    ScreenRect expected;
  };
  // Milliseconds since 1970, so the stale cat's 1000 lies one second after the epoch.
  const std::uint64_t now = platform::unix_time_ms();
  // A cat moves the corner only if its rectangle can be used; its age does not matter. At x
  // 2147483600 a width of 300 ends at 2147483900, past the largest signed 32-bit value of
  // 2147483647, so the default corner is taken.
  const Case cases[] = {
      {"no cat", std::nullopt, kDefaultCorner},
      {"a fresh cat", AttachBench::cat_record(now), kCatCorner},
      // The cat stopped writing, but its record still describes a window.
      {"a stale cat", AttachBench::cat_record(1000), kCatCorner},
      {"a cat without a scale", AttachBench::cat_record(now, {{"x", 1400}, {"y", 700}, {"w", 300}, {"h", 300}}, 0),
       kDefaultCorner},
      {"a cat without an area", AttachBench::cat_record(now, {{"x", 1400}, {"y", 700}, {"w", 0}, {"h", 300}}),
       kDefaultCorner},
      {"a cat past the 32-bit edge",
       AttachBench::cat_record(now, {{"x", 2147483600}, {"y", 700}, {"w", 300}, {"h", 300}}), kDefaultCorner},
  };
  for (ExplorerLayout layout : {ExplorerLayout::IconsInWorkerW, ExplorerLayout::IconsInProgman}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) +
                   (layout == ExplorerLayout::IconsInWorkerW ? " / icons in a WorkerW" : " / icons in Progman"));
      AttachBench t(layout);
      if (c.cat) t.write_cat(*c.cat);
      const platform::DpiContext dpi = t.sim().thread_dpi_context();
      auto reply = t.attach();
      ASSERT_TRUE(reply.ok()) << reply.error();
      EXPECT_EQ(t.sim().rect_of(t.handle), c.expected);
      EXPECT_EQ(t.sim().parent_of(t.handle), t.sim().target_worker());
      // Without this the line above could pass with both sides 0, a tank that was never re-hosted.
      EXPECT_NE(t.sim().target_worker(), 0u);
      EXPECT_TRUE(t.sim().visible_of(t.handle));
      // The attach may change the thread's DPI context for its measuring but has to put it back.
      EXPECT_EQ(t.sim().thread_dpi_context(), dpi);
      const Json value = reply.value();
      EXPECT_EQ(value["attached"], true);
      EXPECT_EQ(value["clickThrough"], true);
      EXPECT_EQ(value["coverage"], "desktop");
      EXPECT_EQ(value["viewMode"], "orbit3d");
      EXPECT_EQ(value["revision"], 1);
      // One event, with the same state the reply carries.
      EXPECT_EQ(t.take_events(), std::vector<Json>{value});
      EXPECT_EQ(t.pref(), Json({{"enabled", true}}));
      EXPECT_TRUE(t.has_session());
      EXPECT_FALSE(t.state().busy.load());
    }
  }
}

TEST(WallpaperAttach, TheMiniTankIsRestyledAsAPassiveChild) {
  AttachBench t;
  t.sim().set_style_of(t.handle, 0x94000000);
  t.sim().set_ex_style_of(t.handle, 0x000C0088);
  ASSERT_TRUE(t.attach().ok());
  // 0x80000000 is taken out, 0x40000000 and 0x08000000 are put in and 0x14000000 stays, so bits
  // that are not part of the change survive.
  EXPECT_EQ(t.sim().style_of(t.handle), 0x5C000000u);
  // Likewise 0x00040000 and 0x00000008 go, 0x08000000 and 0x00000020 come, and 0x00080080 stays.
  EXPECT_EQ(t.sim().ex_style_of(t.handle), 0x080800A0u);
  // Behind the icons, never above them.
  const std::vector<WindowHandle> top = t.sim().children_of(0);
  // A window's place among the top-level windows, front to back; one that is missing gives the
  // length of the list.
  const auto at = [&](WindowHandle w) { return std::find(top.begin(), top.end(), w) - top.begin(); };
  EXPECT_EQ(at(t.sim().target_worker()), at(t.sim().icon_worker()) + 1);
}

TEST(WallpaperAttach, TheGiantTankCoversTheScreenAndLetsGoOfTheTop) {
  AttachBench t;
  ASSERT_TRUE(t.call("set_tank_tier", {{"tier", "wallpaper"}}).ok());
  t.take_events();
  // Checked first, so that the loss of the top further down is the attach's doing.
  ASSERT_TRUE(t.window->always_on_top);
  auto reply = t.attach();
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(t.sim().rect_of(t.handle), kScreen);
  EXPECT_EQ(t.sim().parent_of(t.handle), t.sim().target_worker());
  EXPECT_FALSE(t.window->always_on_top);
  EXPECT_FALSE(t.window->ignore_cursor);
  EXPECT_EQ(reply.value()["viewMode"], "immersive");
  EXPECT_EQ(reply.value()["coverage"], "desktop");
  // The tier switch took revision 1, the attach takes 2.
  EXPECT_EQ(reply.value()["revision"], 2);
}

TEST(WallpaperAttach, ExplorerMovingTheTankCancelsTheAttach) {
  AttachBench t;
  const AttachBench::Look before = t.look();
  // Explorer shifts the window while it re-hosts it.
  t.sim().after_call("SetWindowPos", [&](WindowHandle w) {
    // Acts only while the tank has a parent, so calls before the re-hosting are left alone. The
    // rectangle has the right 665 by 936 but the wrong place, which the attach notices when it
    // reads the window back.
    if (w == t.handle && t.sim().parent_of(w) != 0) t.sim().move_window(w, {10, 10, 675, 946});
  });
  auto reply = t.attach();
  EXPECT_EQ(reply.error(), "Explorer 重挂载后未使用猫角预设的矩形，已取消压入。");
  EXPECT_EQ(t.look(), before);
  EXPECT_FALSE(t.has_session());
  EXPECT_EQ(t.tank().revision, 0u);
}

// Every call of the attach that can fail, for each tier: its message, and
// nothing left behind: no session, the record, the preference, the DPI
// context and the window as they were.
TEST(WallpaperAttach, EveryFailingStepLeavesTheTankAsItWas) {
  struct Case {
    const char* what;
    bool mini;
    std::function<void(AttachBench&)> arrange;
    std::string error;  // empty: the attach succeeds
  };
  const std::string denied = ": Access is denied. (os error 5)";
  // Builds the arrangement of a row. nth picks which use of the call fails, counted separately for
  // each name, so a row depends on how many such calls come before it in the attach.
  auto fails = [](const char* call, int nth = 0, int times = 1) {
    return [=](AttachBench& t) {
      SimFailure f;
      f.call = call;
      f.nth = nth;
      f.times = times;
      t.sim().fail(f);
    };
  };
  auto monitor_fails = [](AttachBench& t) { t.monitors->fail("GetMonitorInfoW", 1461, "Invalid monitor handle."); };
  auto no_worker = [](AttachBench& t) { t.sim().set_explorer_spawns_worker(false); };
  auto worker_shrinks = [](AttachBench& t) {
    t.sim().after_call("SetParent", [&t](WindowHandle w) {
      // The WorkerW shrinks only once the tank is inside it, after the first measuring. The corner
      // reaches to 1730 by 1006, so 1200 by 700 no longer holds it.
      if (w == t.handle && t.sim().parent_of(w) != 0) t.sim().move_window(t.sim().target_worker(), {0, 0, 1200, 700});
    });
  };
  const std::string monitor = "读取主显示器失败: Invalid monitor handle. (os error 1461)";
  // For the mini tank SetWindowPos is used in turn for the WorkerW, for leaving the topmost band
  // and for the move to the corner; for the giant the second use is already the resize.
  // GetWindowRect first saves the old place and then reads back the new one. A call added in
  // between shifts these numbers.
  const Case cases[] = {
      {"physical pixels", true, fails("SetThreadDpiAwarenessContext"), "切换物理像素坐标失败" + denied},
      {"no Progman", true, fails("FindWindowExW"), "找不到 Explorer 的 Progman 窗口。"},
      {"no Progman", false, fails("FindWindowExW"), "找不到 Explorer 的 Progman 窗口。"},
      {"the first WorkerW request is only a hint", true, fails("SendMessageTimeoutW", 1), ""},
      {"the WorkerW request", true, fails("SendMessageTimeoutW", 2), "Explorer WorkerW 请求失败" + denied},
      {"the WorkerW request", false, fails("SendMessageTimeoutW", 2), "Explorer WorkerW 请求失败" + denied},
      {"no WorkerW", true, no_worker, "找不到位于桌面图标后方的 WorkerW；未改变窗口。"},
      {"no WorkerW", false, no_worker, "找不到位于桌面图标后方的 WorkerW；未改变窗口。"},
      {"the monitor", true, monitor_fails, monitor},
      {"the monitor", false, monitor_fails, monitor},
      {"the host point", false, fails("ScreenToClient"), "转换壁纸宿主坐标失败" + denied},
      {"the window rectangle", true, fails("GetWindowRect"), "保存窗口位置失败" + denied},
      {"the window rectangle", false, fails("GetWindowRect"), "保存窗口位置失败" + denied},
      {"the placement", true, fails("GetWindowPlacement"), "保存窗口位置失败" + denied},
      {"the placement", false, fails("GetWindowPlacement"), "保存窗口位置失败" + denied},
      {"the WorkerW client area", true, fails("GetClientRect"), "读取客户区失败" + denied},
      {"the WorkerW client origin", true, fails("MapWindowPoints"), "映射客户区原点失败" + denied},
      {"the styles cannot be saved", true, fails("GetWindowLongPtrW"), "保存窗口位置失败" + denied},
      {"the styles cannot be saved", false, fails("GetWindowLongPtrW"), "保存窗口位置失败" + denied},
      {"the WorkerW behind the icons", true, fails("SetWindowPos", 1), "无法将 WorkerW 放到桌面图标后方" + denied},
      // The giant tank hides the icons' layer anyway.
      {"the WorkerW behind the icons", false, fails("SetWindowPos", 1), ""},
      {"out of the topmost band", true, fails("SetWindowPos", 2), "取消迷你缸置顶失败" + denied},
      {"the style", true, fails("SetWindowLongPtrW", 1), "更新窗口样式失败" + denied},
      {"the style", false, fails("SetWindowLongPtrW", 1), "更新窗口样式失败" + denied},
      {"the extended style", true, fails("SetWindowLongPtrW", 2), "更新窗口样式失败" + denied},
      {"the extended style", false, fails("SetWindowLongPtrW", 2), "更新窗口样式失败" + denied},
      {"the new parent", true, fails("SetParent"), "SetParent 失败" + denied},
      {"the new parent", false, fails("SetParent"), "SetParent 失败" + denied},
      {"the giant's size", false, fails("SetWindowPos", 2), "调整壁纸窗口尺寸失败" + denied},
      {"the origin again", true, fails("MapWindowPoints", 2), "映射客户区原点失败" + denied},
      {"the client area again", true, fails("GetClientRect", 2), "读取客户区失败" + denied},
      {"a WorkerW too small for the glass", true, worker_shrinks, "WorkerW 客户区无法完整容纳猫角迷你缸。"},
      {"the move to the corner", true, fails("SetWindowPos", 3), "移动迷你缸到猫角预设失败" + denied},
      {"the read-back", true, fails("GetWindowRect", 2), "读取窗口屏幕矩形失败" + denied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.mini ? " / mini" : " / giant"));
    AttachBench t;
    if (!c.mini) {
      ASSERT_TRUE(t.call("set_tank_tier", {{"tier", "wallpaper"}}).ok());
      t.take_events();
    }
    const desktop::TankState before = t.tank();
    const AttachBench::Look look = t.look();
    const platform::DpiContext dpi = t.sim().thread_dpi_context();
    // Armed last, so the failure falls in the attach and not in the tier switch or the snapshots
    // above.
    c.arrange(t);
    auto reply = t.attach();
    EXPECT_EQ(t.sim().thread_dpi_context(), dpi);
    EXPECT_FALSE(t.state().busy.load());
    if (c.error.empty()) {
      EXPECT_TRUE(reply.ok()) << reply.error();
      EXPECT_TRUE(t.has_session());
      // A step that may fail without harm ends here: the checks below hold only for an attach that
      // was given up.
      continue;
    }
    EXPECT_EQ(reply.error(), c.error);
    EXPECT_FALSE(t.has_session());
    EXPECT_EQ(desktop::tank_state_json(t.tank()), desktop::tank_state_json(before));
    EXPECT_TRUE(t.take_events().empty());
    // Missing altogether, so a refused attach does not even write the preference as false.
    EXPECT_FALSE(fs::exists(t.pref_file()));
    EXPECT_EQ(t.look(), look);
    if (!c.mini) {
      // The giant tank is the full-screen window again, on top, taking input.
      EXPECT_TRUE(t.window->always_on_top);
      EXPECT_FALSE(t.window->ignore_cursor);
    }
  }
}

TEST(WallpaperAttach, AFailingRestoreIsNamedAfterTheStep) {
  struct Case {
    bool mini;
    const char* restore_call;
    int restore_nth;
    std::string restore_error;
  };
  const std::string denied = ": Access is denied. (os error 5)";
  const Case cases[] = {
      {true, "SetParent", 1, "SetParent 失败" + denied},
      {false, "SetParent", 1, "SetParent 失败" + denied},
      {true, "SetWindowLongPtrW", 1, "更新窗口样式失败" + denied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.restore_call) + (c.mini ? " / mini" : " / giant"));
    AttachBench t;
    if (!c.mini) ASSERT_TRUE(t.call("set_tank_tier", {{"tier", "wallpaper"}}).ok());
    const std::uint64_t revision = t.tank().revision;
    // The new parent is refused; then the restore fails too.
    t.sim().fail("SetParent", 5);
    // Fires after the refused SetParent and arms the second failure, so the restore meets it.
    // armed lets this happen once; the restore calls SetParent too and would otherwise arm it
    // again.
    t.sim().after_call("SetParent", [&t, c, armed = true](WindowHandle) mutable {
      if (!armed) return;
      armed = false;
      SimFailure f;
      f.call = c.restore_call;
      f.nth = c.restore_nth;
      t.sim().fail(f);
    });
    auto reply = t.attach();
    // The step's message comes first and the restore's is added to it, so neither is lost.
    EXPECT_EQ(reply.error(), "SetParent 失败" + denied + "；恢复：" + c.restore_error);
    EXPECT_FALSE(t.has_session());
    EXPECT_EQ(t.tank().revision, revision);
    EXPECT_FALSE(fs::exists(t.pref_file()));
  }
}

TEST(WallpaperAttach, AnAttachedTankAnswersItsStateAndStartsNothing) {
  AttachBench t;
  auto first = t.attach();
  ASSERT_TRUE(first.ok());
  t.take_events();
  // The count of requests to Explorer stands for the work of an attach: if it does not move,
  // nothing was started.
  const int asked = t.sim().calls("SendMessageTimeoutW");
  auto again = t.attach();
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value(), first.value());
  EXPECT_EQ(t.sim().calls("SendMessageTimeoutW"), asked);
  EXPECT_TRUE(t.take_events().empty());

  // The session is there already: the operation itself also does nothing.
  std::thread::id watcher = t.state().wallpaper_session.lock()->value().watcher.get_id();
  EXPECT_TRUE(wallpaper::attach_to_desktop_layer(*t.app, t.state().wallpaper_session, t.handle, true).ok());
  // The same thread id shows that the session kept its watcher and did not get a new one.
  EXPECT_EQ(t.state().wallpaper_session.lock()->value().watcher.get_id(), watcher);
  EXPECT_EQ(t.sim().calls("SendMessageTimeoutW"), asked);
  EXPECT_EQ(t.call("enter_wallpaper_mode", Json::object(), "studio").value(), Json(nullptr));
}

TEST(WallpaperAttach, TheLargeTankIsRefusedFirstAndABusySwitchSecond) {
  AttachBench t;
  t.state().busy = true;
  EXPECT_EQ(t.attach().error(), "正在切换鱼缸模式");
  EXPECT_TRUE(t.state().busy.load());  // its holder's to clear
  t.state().busy = false;

  ASSERT_TRUE(t.call("set_tank_tier", {{"tier", "large"}}).ok());
  t.take_events();
  // The tier switch may have made desktop calls of its own; an empty log at the end has to speak
  // for the refusals alone.
  t.sim().clear_log();
  // The same sentence with the flag clear and set shows that the tier is judged before the flag;
  // neither refusal may change it.
  for (bool busy : {false, true}) {
    SCOPED_TRACE(busy ? "busy" : "idle");
    t.state().busy = busy;
    EXPECT_EQ(t.attach().error(), "2 阶大缸不可压入桌面壁纸。");
    EXPECT_EQ(t.call("enter_wallpaper_mode").error(), "2 阶大缸不可压入桌面壁纸。");
    EXPECT_EQ(t.state().busy.load(), busy);
  }
  t.state().busy = false;
  EXPECT_TRUE(t.sim().call_log().empty());
  EXPECT_TRUE(t.take_events().empty());
  EXPECT_FALSE(fs::exists(t.pref_file()));
}

TEST(WallpaperAttach, ATierSwitchThatEndsTheSessionForgetsThePreferenceOnlyWhenItWorks) {
  AttachBench t;
  ASSERT_TRUE(t.attach().ok());
  const AttachBench::Look attached = t.look();
  ASSERT_EQ(t.pref(), Json({{"enabled", true}}));

  // The switch fails on the monitor; the rollback presses the tank in again.
  t.monitors->fail("GetMonitorInfoW", 1461, "Invalid monitor handle.");
  const desktop::TankState before = t.tank();
  auto refused = t.call("set_tank_tier", {{"tier", "large"}});
  EXPECT_EQ(refused.error(), "读取主显示器失败: Invalid monitor handle. (os error 1461)");
  EXPECT_EQ(desktop::tank_state_json(t.tank()), desktop::tank_state_json(before));
  EXPECT_TRUE(t.has_session());
  // Equal to the attached look, not just inside the layer again: the rollback restores the place
  // and styles too.
  EXPECT_EQ(t.look(), attached);
  EXPECT_EQ(t.pref(), Json({{"enabled", true}}));

  // No failure is cleared in between: the scripted one was used up by the first switch.
  auto switched = t.call("set_tank_tier", {{"tier", "large"}});
  ASSERT_TRUE(switched.ok()) << switched.error();
  EXPECT_EQ(switched.value()["attached"], false);
  EXPECT_FALSE(t.has_session());
  EXPECT_EQ(t.sim().parent_of(t.handle), 0u);
  // Turned to false only by the switch that worked; the refused one left it true.
  EXPECT_EQ(t.pref(), Json({{"enabled", false}}));
}

TEST(WallpaperAttach, DetachingGoesThroughTheLeave) {
  AttachBench t;
  // Nothing to take out: the record as it is.
  auto idle = t.call("set_wallpaper_attachment", {{"attached", false}});
  ASSERT_TRUE(idle.ok());
  // Revision 0 and no event: a detach with nothing attached changes nothing but still succeeds.
  EXPECT_EQ(idle.value()["revision"], 0);
  EXPECT_TRUE(t.take_events().empty());

  ASSERT_TRUE(t.attach().ok());
  // Sent from the studio window, yet it is the tank that is taken out.
  auto left = t.call("set_wallpaper_attachment", {{"attached", false}}, "studio");
  ASSERT_TRUE(left.ok()) << left.error();
  EXPECT_EQ(left.value()["attached"], false);
  EXPECT_EQ(left.value()["coverage"], "windowed");
  EXPECT_FALSE(t.has_session());
  EXPECT_EQ(t.sim().parent_of(t.handle), 0u);
  EXPECT_EQ(t.pref(), Json({{"enabled", false}}));
}

}  // namespace
