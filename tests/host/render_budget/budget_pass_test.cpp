// Passes over the simulated desktop: which windows hide the tank, what is
// sent to the tank page, and the thread that runs the passes.
#include "render_budget/budget_pass.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "catlink/sync_folder.hpp"
#include "render_budget/budget_thread.hpp"
#include "render_budget/render_budget.hpp"
#include "support/files.hpp"
#include "support/tank_fixture.hpp"

namespace {

using base::Json;
using platform::LayeredAttributes;
using platform::ScreenRect;
using platform::WindowHandle;
using platform::sim::SimFailure;
using platform::sim::SimWindow;

// Passes get their time as an argument, so the age of a cat record is exact and does not depend on
// the clock.
constexpr std::uint64_t kNow = 1700000000000;
constexpr std::uint32_t kCatProcess = 777;
// The tank as edges: 100 + 800 = 900 and 100 + 600 = 700, from the position and size the
// constructor gives the window.
constexpr ScreenRect kTankRect{100, 100, 900, 700};
constexpr std::uint64_t kTopmost = platform::kExStyleTopmost;

// The tank window shown at (100, 100, 800 x 600) on the first of two
// monitors, its page listening to the budget.
class BudgetDesk : public test_support::TankHarness {
 public:
  // Static because its result is an argument to the base class constructor, which runs before this
  // object's own members exist.
  static platform::sim::SimDesktopConfig two_monitors() {
    platform::sim::SimDesktopConfig config;
    config.monitors = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}, {{1920, 0, 3840, 1080}, {1920, 0, 3840, 1080}}};
    return config;
  }

  BudgetDesk() : test_support::TankHarness(two_monitors()) {
    tank_window = &open_tank();
    // Position and size here, unlike the edges used for desktop windows: 100, 100, 800, 600 is the
    // same area as kTankRect.
    tank_window->rect = {100, 100, 800, 600};
    tank_window->visible = true;
    // Budget events are looked for among what the app delivered, so the tank page has to be
    // listening before the first pass.
    app->listen("main", render_budget::kBudgetEvent);
    tank = tank_window->native_handle().value();
    // Known to the desktop before any window is put over it.
    EXPECT_TRUE(sim_desktop().is_window(tank));
    sync = catlink::sync_dir_unchecked().value();
    // The folder must exist before write_cat puts a record in it.
    std::filesystem::create_directories(sync);
  }

  render_budget::BudgetPass pass() {
    // Built afresh for each call, from the same app, desktop, session state and tank handle.
    return {*app, sim_desktop(), sim_session_state(), tank, catlink::sync_dir_unchecked()};
  }
  std::optional<int> budget(std::uint64_t now = kNow) {
    auto p = pass();
    // Gives the computed budget straight back, without going through run_budget_pass; empty when
    // the pass could not decide.
    return render_budget::compute_budget(p, now);
  }
  render_budget::PassEnd run_pass(std::uint64_t now = kNow) {
    auto p = pass();
    return render_budget::run_budget_pass(p, now);
  }

  // A window of another program over the tank.
  WindowHandle over_tank(SimWindow w = {}) {
    // Only fields the caller left at their defaults are filled in, so a case states just what
    // matters to it. A window with an all-zero rectangle cannot be asked for this way, since it
    // becomes one the size of the tank.
    if (w.class_name.empty()) w.class_name = "Notepad";
    if (w.process == 0) w.process = 3100;
    if (w.rect == ScreenRect{}) w.rect = kTankRect;
    // Added to the styles already set, so a layered window stays layered while being placed above
    // the tank.
    w.ex_style |= kTopmost;
    return sim_desktop().add_window(w);
  }

  void write_cat(std::uint64_t ts) {
    // The process number is what ties the record to a window; the time stamp comes from the caller
    // so that a case can age the record.
    Json record{{"v", 1},     {"ts", ts},        {"pid", kCatProcess}, {"rect", {100, 100, 800, 600}},
                {"dpi", 1.0}, {"visible", true}, {"peeking", false}};
    test_support::write_bytes(sync / catlink::kCatWindowFile, record.dump());
  }

  // The budgets sent to each window since the last look.
  std::vector<std::pair<std::string, Json>> sent() {
    // Posted work has to run first, or a budget the pass has just sent would not be among the
    // delivered events yet.
    app->run_posted();
    std::vector<std::pair<std::string, Json>> found;
    const auto all = app->delivered();
    for (std::size_t i = seen; i < all.size(); ++i)
      if (all[i].event == render_budget::kBudgetEvent) found.emplace_back(all[i].window, all[i].payload);
    // Moves past all events delivered so far, those of other names too, so that the next call
    // reports only newer ones.
    seen = all.size();
    return found;
  }
  // The expected list when exactly one budget went out, and to the tank window.
  std::vector<std::pair<std::string, Json>> one(int budget) { return {{"main", Json(budget)}}; }

  test_support::TestWindow* tank_window = nullptr;
  WindowHandle tank = 0;
  std::filesystem::path sync;
  std::size_t seen = 0;
};

class BudgetEmission : public ::testing::Test, public BudgetDesk {
 protected:
  BudgetEmission() {
    render_budget::register_render_budget_commands(registry);
    // A second window listens to the same event, so a budget sent to anything but the tank would
    // appear in sent() and break the comparison with one().
    app->open("studio");
    app->listen("studio", render_budget::kBudgetEvent);
  }
  Json command_budget() { return call("get_render_budget").value(); }
};

// Each case arranges a desktop and compares the computed budget. 0 means the tank counts as
// hidden, 60 that something of it may still show. The doubtful cases come out at 60: a window
// whose blending or rectangle cannot be read is not taken as cover, so a failed query does not
// stop the tank.
TEST(BudgetPasses, WhatCoversTheTank) {
  using Setup = std::function<void(BudgetDesk&)>;
  // Makes a set-up that puts a layered window over the tank. Alpha 250 and above counts as opaque
  // and 249 does not; a colour key rules the window out even with alpha 255. An empty value stands
  // for attributes that cannot be read.
  auto layered = [](std::optional<LayeredAttributes> blend) {
    // Captured by value, because the set-up runs long after the parameter is gone.
    return [blend](BudgetDesk& t) {
      SimWindow w;
      w.ex_style = platform::kExStyleLayered;
      w.layered = blend;
      t.over_tank(w);
    };
  };
  auto of_class = [](const char* name) {
    // Copies only the pointer, which stays valid because the cases pass string literals.
    return [name](BudgetDesk& t) {
      SimWindow w;
      w.class_name = name;
      t.over_tank(w);
    };
  };
  struct Case {
    const char* name;
    Setup setup;
    int budget;
  };
  const Case cases[] = {
      {"nothing over the tank", [](BudgetDesk&) {}, 60},
      {"an opaque window", [](BudgetDesk& t) { t.over_tank(); }, 0},
      {"a window beside the tank",
       [](BudgetDesk& t) {
         SimWindow w;
         // Starts at column 900, where the tank's exclusive right edge lies: touching, not
         // overlapping.
         w.rect = {900, 100, 1700, 700};
         t.over_tank(w);
       },
       60},
      {"two halves",
       [](BudgetDesk& t) {
         SimWindow left, right;
         left.rect = {100, 100, 500, 700};
         right.rect = {500, 100, 900, 700};
         t.over_tank(left);
         t.over_tank(right);
       },
       0},
      {"two halves a pixel apart",
       [](BudgetDesk& t) {
         SimWindow left, right;
         left.rect = {100, 100, 500, 700};
         // Column 500 is left open, since the left half ends before it and the right one starts at
         // 501.
         right.rect = {501, 100, 900, 700};
         t.over_tank(left);
         t.over_tank(right);
       },
       60},
      {"a window below the tank",
       [](BudgetDesk& t) {
         SimWindow w;
         w.class_name = "Notepad";
         w.process = 3100;
         w.rect = kTankRect;
         // Added directly and not through over_tank, so it lacks the topmost style. Class, process
         // and rectangle match the covering window's, which leaves the stacking order as the only
         // difference.
         t.sim_desktop().add_window(w);
       },
       60},
      {"alpha 249", layered(LayeredAttributes{platform::kLayeredAlpha, 249, 0}), 60},
      {"alpha 250", layered(LayeredAttributes{platform::kLayeredAlpha, 250, 0}), 0},
      {"a colour key", layered(LayeredAttributes{platform::kLayeredColorKey, 255, 0x00ff00}), 60},
      {"a colour key and alpha 255",
       layered(LayeredAttributes{platform::kLayeredColorKey | platform::kLayeredAlpha, 255, 0}), 60},
      {"layered without alpha or key", layered(LayeredAttributes{0, 0, 0}), 0},
      {"layered, blending unreadable", layered(std::nullopt), 60},
      {"Progman", of_class("Progman"), 60},
      {"WorkerW", of_class("WorkerW"), 60},
      {"the taskbar", of_class("Shell_TrayWnd"), 60},
      {"a second taskbar", of_class("Shell_SecondaryTrayWnd"), 60},
      {"a class that only starts like the taskbar", of_class("Shell_TrayWndX"), 0},
      {"cloaked",
       [](BudgetDesk& t) {
         SimWindow w;
         w.cloaked = true;
         t.over_tank(w);
       },
       60},
      {"hidden",
       [](BudgetDesk& t) {
         SimWindow w;
         // Popup style alone replaces the default, so the visible bit is missing.
         w.style = platform::kStylePopup;
         t.over_tank(w);
       },
       60},
      {"minimised",
       [](BudgetDesk& t) {
         SimWindow w;
         w.iconic = true;
         t.over_tank(w);
       },
       60},
      {"a window of this program",
       [](BudgetDesk& t) {
         SimWindow w;
         w.process = platform::sim::kOwnProcess;
         t.over_tank(w);
       },
       60},
      {"the cat's window, record 3000 ms old",
       [](BudgetDesk& t) {
         // The limit is inclusive: a record exactly 3000 ms old still marks process 777 as the
         // cat, whose window then does not count as cover.
         t.write_cat(kNow - 3000);
         SimWindow w;
         w.process = kCatProcess;
         t.over_tank(w);
       },
       60},
      {"the cat's window, record 3001 ms old",
       [](BudgetDesk& t) {
         // One millisecond later the record is stale, so the same window is judged like any other
         // and hides the tank.
         t.write_cat(kNow - 3001);
         SimWindow w;
         w.process = kCatProcess;
         t.over_tank(w);
       },
       0},
      {"another window while the cat is live",
       [](BudgetDesk& t) {
         // A live record exempts only windows of the process it names. This one belongs to 3100
         // and still covers.
         t.write_cat(kNow);
         t.over_tank();
       },
       0},
      {"its visible frame a pixel short",
       [](BudgetDesk& t) {
         SimWindow w;
         // The window rectangle defaults to the whole tank, but the visible frame is preferred and
         // leaves row 699 uncovered.
         w.frame = ScreenRect{100, 100, 900, 699};
         t.over_tank(w);
       },
       60},
      {"no compositor: the window rectangle counts",
       [](BudgetDesk& t) {
         SimWindow w;
         // The frame is a row short as in the case before, so a result of 0 can only come from
         // falling back to the full window rectangle.
         w.frame = ScreenRect{100, 100, 900, 699};
         const WindowHandle h = t.over_tank(w);
         // The failure names this window's handle, so queries about the tank itself still work.
         t.sim_desktop().fail(SimFailure{"DwmGetWindowAttribute", 5, {}, -1, 0, h});
       },
       0},
      {"no rectangle at all",
       [](BudgetDesk& t) {
         const WindowHandle h = t.over_tank();
         t.sim_desktop().fail(SimFailure{"DwmGetWindowAttribute", 5, {}, -1, 0, h});
         // With frame and rectangle both unreadable there is nothing to cover with, and the window
         // is passed over.
         t.sim_desktop().fail(SimFailure{"GetWindowRect", 5, {}, -1, 0, h});
       },
       60},
      {"full screen in front on the tank's monitor",
       [](BudgetDesk& t) {
         SimWindow w;
         w.class_name = "Game";
         w.process = 3200;
         w.rect = {0, 0, 1920, 1080};
         // Not given the topmost style; being the foreground window over the tank's whole monitor
         // is what this case is about.
         t.sim_desktop().set_foreground(t.sim_desktop().add_window(w));
       },
       0},
      {"full screen in front on the other monitor",
       [](BudgetDesk& t) {
         SimWindow w;
         w.class_name = "Game";
         w.process = 3200;
         w.rect = {1920, 0, 3840, 1080};
         t.sim_desktop().set_foreground(t.sim_desktop().add_window(w));
       },
       60},
      {"the desktop in front", [](BudgetDesk& t) { t.sim_desktop().set_foreground(t.sim_desktop().progman()); }, 60},
      {"on battery", [](BudgetDesk& t) { t.sim_session_state().set_ac_line_status(0); }, 30},
      {"on battery, power saving off",
       [](BudgetDesk& t) {
         t.sim_session_state().set_ac_line_status(0);
         // The guard is a temporary that is gone at the end of the statement, so the state is no
         // longer held when the budget is computed.
         desktop::tank_state_guard(t.state())->power_mode = desktop::PowerMode::off;
         t.over_tank();
       },
       60},
      {"always 30 fps",
       [](BudgetDesk& t) { desktop::tank_state_guard(t.state())->power_mode = desktop::PowerMode::limited; }, 30},
      {"the screen locked", [](BudgetDesk& t) { t.sim_session_state().set_notification_state(1); }, 0},
      {"the notification query fails",
       [](BudgetDesk& t) { t.sim_session_state().fail("SHQueryUserNotificationState", 5); }, 60},
      {"the power query fails",
       [](BudgetDesk& t) {
         // On battery the answer would be 30, so 60 shows that a failed query is taken as not
         // being on battery.
         t.sim_session_state().set_ac_line_status(0);
         t.sim_session_state().fail("GetSystemPowerStatus", 5);
       },
       60},
      {"the tank hidden", [](BudgetDesk& t) { t.tank_window->visible = false; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new desk for each case keeps windows, failures and session settings from carrying over.
    BudgetDesk desk;
    c.setup(desk);
    // The budget is optional, so a pass that could not decide fails the comparison even where 0 is
    // expected.
    EXPECT_EQ(desk.budget(), c.budget);
  }
}

TEST_F(BudgetEmission, TheFirstPassSendsAndThenOnlyChangesToTheTankAlone) {
  EXPECT_EQ(command_budget(), Json(60)) << "before any pass";
  EXPECT_EQ(run_pass(), render_budget::PassEnd::go_on);
  EXPECT_EQ(sent(), one(60));
  // Stored as the budget plus one, which leaves 0 to mean that none has been computed: 60 is kept
  // as 61.
  EXPECT_EQ(state().render_budget.load(), 61);
  run_pass();
  EXPECT_TRUE(sent().empty());

  // The handle is kept so that the window can be taken away again further down.
  const WindowHandle cover = over_tank();
  run_pass();
  EXPECT_EQ(sent(), one(0));
  EXPECT_EQ(command_budget(), Json(0));
  run_pass();
  EXPECT_TRUE(sent().empty());

  sim_desktop().destroy_window(cover);
  // The cover goes and the battery comes before a single pass, so the budget moves from 0 to 30
  // with no 60 in between.
  sim_session_state().set_ac_line_status(0);
  run_pass();
  EXPECT_EQ(sent(), one(30));
  EXPECT_EQ(command_budget(), Json(30));
}

// Fails each call needed for the tank's rectangle or its monitor in turn. The pass must neither
// store nor send anything, yet go on, so that a later pass can correct the budget.
TEST_F(BudgetEmission, APassThatCannotMeasureTheTankKeepsTheBudget) {
  for (const char* call : {"GetClientRect", "MapWindowPoints", "MonitorFromRect", "GetMonitorInfoW"}) {
    SCOPED_TRACE(call);
    // 1 stands for a budget of 0, which differs from the 60 this desk gives. A pass that decided
    // anyway would show up both in the store and in sent().
    state().render_budget.store(1);
    sim_desktop().fail(call, 5);
    EXPECT_EQ(run_pass(), render_budget::PassEnd::go_on);
    EXPECT_EQ(state().render_budget.load(), 1);
    EXPECT_TRUE(sent().empty());
    run_pass();
    EXPECT_EQ(sent(), one(60)) << "the next pass measures again";
  }
}

TEST_F(BudgetEmission, MeasuresInPhysicalPixelsAndRestoresTheThread) {
  sim_desktop().set_thread_dpi_context(platform::DpiContext::SystemAware);
  sim_desktop().clear_log();
  run_pass();
  EXPECT_EQ(sent(), one(60));
  EXPECT_EQ(sim_desktop().thread_dpi_context(), platform::DpiContext::SystemAware);
  // One call switches the thread to the measuring context and one puts the former context back.
  EXPECT_EQ(sim_desktop().calls("SetThreadDpiAwarenessContext"), 2);

  // A thread that cannot switch still measures.
  sim_desktop().fail("SetThreadDpiAwarenessContext", 5);
  // A cover is added so that the budget changes; without a change nothing would be sent, and the
  // pass could not be seen to have measured.
  over_tank();
  run_pass();
  EXPECT_EQ(sent(), one(0));
  EXPECT_EQ(sim_desktop().thread_dpi_context(), platform::DpiContext::SystemAware);
}

TEST_F(BudgetEmission, EndsOnceTheTankWindowIsGone) {
  app->close("main");
  EXPECT_EQ(run_pass(), render_budget::PassEnd::tank_gone);
  // Still 0, so the ended pass did not record a budget for a window that no longer exists.
  EXPECT_EQ(state().render_budget.load(), 0);
  EXPECT_TRUE(sent().empty());
}

TEST_F(BudgetEmission, TheThreadPassesAfterAPeriodAndEndsWhenAsked) {
  // Set-up shows the tank after the thread starts: the first pass waits a
  // period, so a tank about to show is never told to stop.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(render_budget::start_render_budget(*app, tank).ok());
  ASSERT_TRUE(state().render_budget_thread.lock()->running());
  // The pass stores the budget before it emits it: both are waited for.
  const auto deadline = started + std::chrono::seconds(20);
  std::vector<std::pair<std::string, Json>> emitted;
  // Looks every 5 ms and gives up after 20 seconds, so a thread that never passes fails the checks
  // below instead of hanging the test. Calling sent() in the loop also runs the posted work that
  // delivers the event.
  while ((state().render_budget.load() == 0 || emitted.empty()) && std::chrono::steady_clock::now() < deadline) {
    for (auto& each : sent()) emitted.push_back(std::move(each));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Only a lower bound is checked, because a busy machine may take longer than a period but the
  // first pass must not come sooner.
  EXPECT_GE(std::chrono::steady_clock::now() - started, render_budget::kBudgetPeriod);
  EXPECT_EQ(state().render_budget.load(), 61);
  EXPECT_EQ(emitted, one(60));

  // The stop ends the thread's sleep rather than waiting it out.
  render_budget::stop_render_budget(state());
  EXPECT_FALSE(state().render_budget_thread.lock()->running());
  EXPECT_EQ(state().render_budget_thread.lock()->waits_cut_short(), 1) << "its sleep was cut short";
}

}  // namespace

namespace {

// Reads of the desktop as a whole rather than of one window (the window a
// step of the stacking walk is logged with is where it starts from).
bool reads_the_desktop(const std::string& call) {
  // These depend on something having been asked ahead but not on a particular window, since the
  // handle logged with them does not tell what was read.
  return call == "GetForegroundWindow" || call == "GetWindow" || call == "MonitorFromRect" ||
         call == "GetMonitorInfoW" || call == "GetShellWindow" || call == "GetCurrentProcessId" ||
         call == "SetThreadDpiAwarenessContext";
}

// What in a pass's log was read without having been asked ahead (a wait
// for the display server each), and whether what was asked was dropped at
// the end.
struct AskedAhead {
  // Names of the offending calls in log order, so a failed comparison shows which read was not
  // asked for.
  std::vector<std::string> unasked;
  bool dropped_at_end = false;
};

// Replays the log while tracking which windows have been asked about. For ReadAhead(7),
// GetWindowRect(7), GetWindowRect(9), the last call is listed as unasked because only 7 was asked
// for.
AskedAhead asked_ahead(const std::vector<platform::sim::SimCall>& log) {
  AskedAhead out;
  std::set<WindowHandle> asked;
  // Whether anything at all is asked for at this point, which is enough for reads of the desktop
  // as a whole.
  bool any = false;
  for (const auto& call : log) {
    // Cleared at every call, so it ends up true only if the very last call in the log was the
    // drop.
    out.dropped_at_end = false;
    if (call.name == "ReadAhead") {
      // A ReadAhead without a window drops all that was asked; reads after it count as unasked
      // until the next request.
      if (call.window == 0) {
        asked.clear();
        any = false;
        out.dropped_at_end = true;
      } else {
        asked.insert(call.window);
        any = true;
      }
      continue;
    }
    // Desktop reads and calls logged without a window need any request in force; the others need
    // one for their own window.
    const bool covered = reads_the_desktop(call.name) || call.window == 0 ? any : asked.count(call.window) != 0;
    if (!covered) out.unasked.push_back(call.name);
  }
  return out;
}

}  // namespace

// A pass asks what it will read at once: first of the tank and the
// desktop, then of the windows it judges, so its reads wait for the
// display about twice a pass, not once a read; and nothing asked outlives
// the pass.
TEST(BudgetPasses, EveryReadOfAPassIsAskedAheadAndDroppedAtItsEnd) {
  struct Case {
    const char* name;
    std::function<void(BudgetDesk&)> setup;
    int budget;
  };
  const Case cases[] = {
      {"the tank alone", [](BudgetDesk&) {}, 60},
      {"two windows over its halves",
       [](BudgetDesk& t) {
         SimWindow left;
         left.rect = {100, 100, 500, 700};
         t.over_tank(left);
         SimWindow right;
         right.rect = {500, 100, 900, 700};
         t.over_tank(right);
       },
       0},
      {"the foreground window over it", [](BudgetDesk& t) { t.sim_desktop().set_foreground(t.over_tank()); }, 0},
      {"minimised", [](BudgetDesk& t) { t.sim_desktop().set_iconic(t.tank, true); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BudgetDesk desk;
    c.setup(desk);
    // Set-up makes desktop calls of its own, which must not be judged as part of the pass.
    desk.sim_desktop().clear_log();
    EXPECT_EQ(desk.run_pass(), render_budget::PassEnd::go_on);
    // Checking the budget as well shows that the pass really took the path its case describes.
    EXPECT_EQ(desk.sent(), desk.one(c.budget));
    const AskedAhead seen = asked_ahead(desk.sim_desktop().call_log());
    EXPECT_EQ(seen.unasked, std::vector<std::string>{});
    EXPECT_TRUE(seen.dropped_at_end);
  }
}

// The pass that finds the tank gone asks nothing more of it.
TEST(BudgetPasses, APassThatFindsTheTankGoneDropsWhatItAsked) {
  BudgetDesk desk;
  desk.app->close("main");
  desk.sim_desktop().clear_log();
  EXPECT_EQ(desk.run_pass(), render_budget::PassEnd::tank_gone);
  // Leaving early must still end with the drop, just as a full pass does.
  EXPECT_TRUE(asked_ahead(desk.sim_desktop().call_log()).dropped_at_end);
}
