// The budget a pass arrives at from its readings, and the sweep that tells
// whether the windows above hide the whole tank.
#include "render_budget/budget_decision.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "render_budget/occlusion.hpp"

namespace {

using desktop::PowerMode;
using platform::ScreenRect;
using render_budget::PassReadings;

// Edges are left, top, right, bottom, with right and bottom exclusive: this one spans columns 0 to
// 799 and rows 0 to 599. Windows that share an edge therefore leave no gap.
constexpr ScreenRect kTank{0, 0, 800, 600};
constexpr ScreenRect kMonitor{0, 0, 1920, 1080};
constexpr ScreenRect kOtherMonitor{1920, 0, 3840, 1080};

// A visible tank on mains with nothing over it, someone at the screen.
PassReadings open_tank() {
  // With these readings the budget is 60, as the first case below checks, so any other result in
  // the table comes from the one change its case makes.
  PassReadings r;
  r.notification_state = 5;
  r.tank = kTank;
  r.monitor = kMonitor;
  r.ac_line_status = 1;
  return r;
}

// The cases fix the order of the rules. Hidden or minimised gives 0 even with power saving off;
// power saving off then gives 60 whatever the battery, foreground, cover or lock say. Notification
// states 1 and 3 give 0, state 1 even when the tank has no rectangle. Only after these does a
// missing rectangle leave the pass without a budget. A full-screen foreground or a full cover
// gives 0 ahead of the 30 for battery or limited mode, and 60 is what remains.
TEST(BudgetDecision, FirstRuleThatAppliesDecides) {
  using Change = std::function<void(PassReadings&)>;
  auto covered = [](PassReadings& r) { r.windows_above = {kTank}; };
  struct Case {
    const char* name;
    Change change;
    // An empty value means the pass reached no decision, which is different from a budget of 0.
    std::optional<int> budget;
  };
  const Case cases[] = {
      {"nothing in the way", [](PassReadings&) {}, 60},
      {"hidden", [](PassReadings& r) { r.visible = false; }, 0},
      {"hidden, power saving off",
       [](PassReadings& r) {
         r.visible = false;
         r.power_mode = PowerMode::off;
       },
       0},
      {"minimised, power saving off",
       [](PassReadings& r) {
         r.iconic = true;
         r.power_mode = PowerMode::off;
       },
       0},
      {"power saving off on battery",
       [](PassReadings& r) {
         r.power_mode = PowerMode::off;
         r.ac_line_status = 0;
       },
       60},
      {"power saving off, full-screen foreground",
       [](PassReadings& r) {
         r.power_mode = PowerMode::off;
         r.foreground = kMonitor;
       },
       60},
      {"power saving off, covered",
       [&](PassReadings& r) {
         r.power_mode = PowerMode::off;
         covered(r);
       },
       60},
      {"power saving off, screen locked",
       [](PassReadings& r) {
         r.power_mode = PowerMode::off;
         r.notification_state = 1;
       },
       60},
      {"nobody at the screen", [](PassReadings& r) { r.notification_state = 1; }, 0},
      {"busy", [](PassReadings& r) { r.notification_state = 2; }, 60},
      {"full-screen Direct3D", [](PassReadings& r) { r.notification_state = 3; }, 0},
      {"presentation mode", [](PassReadings& r) { r.notification_state = 4; }, 60},
      {"the notification query failed", [](PassReadings& r) { r.notification_state.reset(); }, 60},
      {"locked and unmeasurable",
       [](PassReadings& r) {
         // Both changes together show the order: the state is judged before the missing rectangle,
         // so the answer is 0 and not an empty budget.
         r.notification_state = 1;
         r.tank.reset();
       },
       0},
      {"tank not measured", [](PassReadings& r) { r.tank.reset(); }, std::nullopt},
      {"monitor not read", [](PassReadings& r) { r.monitor.reset(); }, std::nullopt},
      {"covered", covered, 0},
      {"two halves",
       [](PassReadings& r) {
         r.windows_above = {{0, 0, 400, 600}, {400, 0, 800, 600}};
       },
       0},
      {"two halves a pixel apart",
       [](PassReadings& r) {
         // The first half ends before column 400 and the second starts at 401, so column 400 of
         // the tank still shows and the budget stays at 60.
         r.windows_above = {{0, 0, 400, 600}, {401, 0, 800, 600}};
       },
       60},
      {"two halves a pixel apart, on battery",
       [](PassReadings& r) {
         r.windows_above = {{0, 0, 400, 600}, {401, 0, 800, 600}};
         // The same open column keeps the cover rule from applying, so the battery rule gets its
         // turn and gives 30.
         r.ac_line_status = 0;
       },
       30},
      {"covered, on battery",
       [&](PassReadings& r) {
         // Cover wins over battery: 0, not 30.
         covered(r);
         r.ac_line_status = 0;
       },
       0},
      {"on battery", [](PassReadings& r) { r.ac_line_status = 0; }, 30},
      {"AC status not reported", [](PassReadings& r) { r.ac_line_status = 255; }, 60},
      {"power status query failed", [](PassReadings& r) { r.ac_line_status.reset(); }, 60},
      {"always 30 fps", [](PassReadings& r) { r.power_mode = PowerMode::limited; }, 30},
      {"always 30 fps, covered",
       [&](PassReadings& r) {
         r.power_mode = PowerMode::limited;
         covered(r);
       },
       0},
      {"full-screen foreground on the tank's monitor", [](PassReadings& r) { r.foreground = kMonitor; }, 0},
      {"larger than the tank's monitor",
       [](PassReadings& r) {
         // The window only has to contain the monitor; reaching 8 pixels past each edge still
         // counts as full screen.
         r.foreground = ScreenRect{-8, -8, 1928, 1088};
       },
       0},
      {"full screen on the other monitor", [](PassReadings& r) { r.foreground = kOtherMonitor; }, 60},
      {"a pixel short of the monitor",
       [](PassReadings& r) {
         // Row 1079 of the monitor stays free, which is enough for the window not to count as full
         // screen.
         r.foreground = ScreenRect{0, 0, 1920, 1079};
       },
       60},
      {"full-screen foreground, on battery",
       [](PassReadings& r) {
         r.foreground = kMonitor;
         r.ac_line_status = 0;
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Readings are built anew for each case, so one change never leaks into the next.
    PassReadings r = open_tank();
    c.change(r);
    EXPECT_EQ(render_budget::decide_budget(r), c.budget);
  }
}

// Checks the cover test by itself, on rectangles clipped to the tank first. The windows may come
// in any order and may overlap, but together they must reach each row and column: a single missing
// row, such as 300 to 301, makes the answer false. A tank without area is never covered, even
// under a larger window.
TEST(StripSweep, TellsWhetherTheTankIsFullyCovered) {
  std::vector<ScreenRect> columns;
  // Column x spans x to x + 1, so 256 of them tile a tank 256 wide with no gap and no overlap.
  for (int x = 0; x < 256; ++x) columns.push_back({x, 0, x + 1, 10});
  struct Case {
    const char* name;
    ScreenRect tank;
    std::vector<ScreenRect> rects;
    bool covered;
  };
  const std::vector<Case> cases = {
      {"nothing above", kTank, {}, false},
      {"an empty tank", {10, 10, 10, 600}, {{0, 0, 800, 600}}, false},
      {"a tank upside down", {0, 600, 800, 0}, {{0, 0, 800, 600}}, false},
      {"one window exactly", kTank, {kTank}, true},
      {"one window larger", kTank, {{-50, -50, 900, 700}}, true},
      {"top and bottom halves", kTank, {{0, 300, 800, 600}, {0, 0, 800, 300}}, true},
      {"top and bottom a row apart", kTank, {{0, 0, 800, 300}, {0, 301, 800, 600}}, false},
      {"overlapping rows", kTank, {{0, 0, 800, 350}, {0, 250, 800, 600}}, true},
      {"a row short at the bottom", kTank, {{0, 0, 800, 599}}, false},
      {"a column short at the right", kTank, {{0, 0, 799, 600}}, false},
      {"a hole in the middle",
       kTank,
       {{0, 0, 800, 200}, {0, 400, 800, 600}, {0, 200, 300, 400}, {500, 200, 800, 400}},
       false},
      {"the hole filled",
       kTank,
       {{0, 0, 800, 200}, {0, 400, 800, 600}, {0, 200, 300, 400}, {500, 200, 800, 400}, {300, 200, 500, 400}},
       true},
      {"a narrow window does not count for a wider strip", kTank, {{0, 0, 800, 300}, {100, 300, 700, 600}}, false},
      {"256 one-pixel columns", {0, 0, 256, 10}, columns, true},
      {"a tank of negative coordinates", {-800, -600, 0, 0}, {{-800, -600, -400, 0}, {-400, -600, 0, 0}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(render_budget::fully_covered(c.tank, render_budget::clipped_rects(c.rects, c.tank)), c.covered);
  }
}

TEST(StripSweep, LooksAtNoMoreRectanglesThanWindowsExamined) {
  // The 257th column would complete the cover, but a pass never collects it.
  std::vector<ScreenRect> columns;
  // Only the first 256 rectangles are looked at. The last one here covers column 256 to 257, so a
  // tank 257 wide stays uncovered although the list would hide it.
  for (int x = 0; x < 257; ++x) columns.push_back({x, 0, x + 1, 10});
  EXPECT_FALSE(render_budget::fully_covered({0, 0, 257, 10}, columns));
  // With the last column gone and the tank narrowed to 256, the same list sits exactly at the
  // limit and covers it.
  columns.pop_back();
  EXPECT_TRUE(render_budget::fully_covered({0, 0, 256, 10}, columns));
}

TEST(ClippedRects, YieldsEachRectangleInsideTheTankAndSkipsTheRest) {
  const std::vector<ScreenRect> rects = {
      {-100, -100, 100, 100},  // the corner inside
      {900, 0, 1000, 600},     // beside the tank
      {0, 600, 800, 700},      // touching its bottom edge only
      {200, 200, 200, 400},    // no width
      {700, 500, 900, 900},    // the corner inside
  };
  // The position is passed in and moved on by each call, so the caller resumes where the last
  // rectangle was found.
  std::size_t at = 0;
  EXPECT_EQ(render_budget::next_clipped_rect(rects, at, kTank), (ScreenRect{0, 0, 100, 100}));
  EXPECT_EQ(at, 1u);
  EXPECT_EQ(render_budget::next_clipped_rect(rects, at, kTank), (ScreenRect{700, 500, 800, 600}));
  // Indexes 1 to 3 have no area inside the tank and are passed over; index 4 is yielded, which
  // leaves the position at 5, the end of the list, and the next call finds nothing.
  EXPECT_EQ(at, 5u);
  EXPECT_EQ(render_budget::next_clipped_rect(rects, at, kTank), std::nullopt);
  EXPECT_EQ(render_budget::clipped_rects(rects, kTank),
            (std::vector<ScreenRect>{{0, 0, 100, 100}, {700, 500, 800, 600}}));
}

}  // namespace
