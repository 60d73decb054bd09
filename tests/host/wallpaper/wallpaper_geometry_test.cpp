/*
 * Tests the arithmetic that places the mini tank: rounding to 32-bit pixels, the glass box inside
 * a tank window, the tank window beside the cat, and the monitor reads that feed it. The geometry
 * functions take plain numbers and rectangles, so their cases are tables of input and expected
 * result. The last tests use simulated monitors to check which area is read, in what order, and
 * how a failure is worded.
 */
#include "wallpaper/wallpaper_geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "platform/sim/sim_monitors.hpp"

namespace {

using platform::ScreenRect;
using wallpaper_geometry::CornerInput;
namespace wg = wallpaper_geometry;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(WallpaperGeometryRounding, HalvesAwayFromZeroSaturatedNaNZero) {
  struct Case {
    double value;
    std::int32_t round, floor, ceil;
  };
  // A half goes away from zero on both sides, so 2.5 gives 3 and -2.5 gives -3. Converting a
  // double that does not fit into an int32 is undefined in C++, so NaN has to become 0 and values
  // out of range have to stop at the nearest limit before the conversion.
  const Case cases[] = {
      {0.5, 1, 0, 1},
      {-0.5, -1, -1, 0},
      {2.5, 3, 2, 3},
      {-2.5, -3, -3, -2},
      {1.4999, 1, 1, 2},
      {-7.0, -7, -7, -7},
      {kNaN, 0, 0, 0},
      {1e300, INT32_MAX, INT32_MAX, INT32_MAX},
      {-1e300, INT32_MIN, INT32_MIN, INT32_MIN},
      {kInf, INT32_MAX, INT32_MAX, INT32_MAX},
      {-kInf, INT32_MIN, INT32_MIN, INT32_MIN},
      {2147483647.6, INT32_MAX, INT32_MAX, INT32_MAX},
      {-2147483648.6, INT32_MIN, INT32_MIN, INT32_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(wg::round_i32(c.value), c.round);
    EXPECT_EQ(wg::floor_i32(c.value), c.floor);
    EXPECT_EQ(wg::ceil_i32(c.value), c.ceil);
  }
  // The sums are made in 64 bits, because one step past either limit would overflow an int32
  // before the function saw it.
  EXPECT_EQ(wg::saturate_i32(std::int64_t{INT32_MAX} + 1), INT32_MAX);
  EXPECT_EQ(wg::saturate_i32(std::int64_t{INT32_MIN} - 1), INT32_MIN);
}

TEST(MiniGlassRect, OffCentreBoxOfTheWindowHeight) {
  struct Case {
    ScreenRect window, glass;
  };
  // The box is scaled by the window's height and not held inside the window. For the window 100
  // wide and 200 high the glass is 112 wide, from 89 to 201, so it stands out 11 pixels on the
  // left and 1 on the right. In the last two rows the height alone is 4,294,967,295, more than an
  // int32 holds.
  const Case cases[] = {
      // The right-docked mini tank on a 1920 x 1040 work area.
      {{1286, 0, 1920, 1036}, {1288, 63, 1867, 1030}},
      // The corner tank's own window, from its origin.
      {{0, 0, 665, 936}, {48, 57, 571, 931}},
      {{100, 50, 200, 250}, {89, 62, 201, 249}},
      {{0, 0, 1, 1}, {0, 0, 1, 1}},
      // Edges far apart saturate instead of wrapping.
      {{INT32_MIN, INT32_MIN, INT32_MIN + 1, INT32_MAX}, {INT32_MIN, -1885819994, -1054831147, -1}},
      {{INT32_MAX - 1, INT32_MIN, INT32_MAX, INT32_MAX}, {845437832, -1885819994, INT32_MAX, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.window.left) + "," + std::to_string(c.window.top));
    EXPECT_EQ(wg::mini_glass_rect(c.window), c.glass);
  }
}

TEST(CornerTankRect, PlacesByTheCatBoxAndClampsToTheClip) {
  const ScreenRect primary{0, 0, 1920, 1040};
  const ScreenRect second{1920, 0, 3840, 1040};
  const ScreenRect screen{0, 0, 1920, 1080};
  struct Case {
    const char* what;
    CornerInput input;
    std::optional<ScreenRect> rect;  // none: "WorkerW 无法容纳猫角迷你缸。"
  };
  // The cat's left and top fix the tank: the default box starts at 1500, 638 and gives 1065, 70,
  // and a cat at 1400, 600 gives 965, 32, the same offsets of 435 and 568. The glass, not the
  // window, is then held in the clip. A cat at 3000, 500 would put the window's top at -68, but
  // the glass starts 57 below it, so the top becomes -57. On the primary area the split-point case
  // ends with its glass at 1920, 1040.
  const Case cases[] = {
      // Default box 396 x 402, 24 from the right edge, flush with the bottom.
      {"no cat at 96 DPI", {primary, {primary}, screen, std::nullopt, 96}, ScreenRect{1065, 70, 1730, 1006}},
      {"a DPI below 97 counts as 96", {primary, {primary}, screen, std::nullopt, 90}, ScreenRect{1065, 70, 1730, 1006}},
      // At 150 % the default box is 594 x 603 with a 36-pixel inset.
      {"no cat at 144 DPI", {primary, {primary}, screen, std::nullopt, 144}, ScreenRect{887, 51, 1552, 987}},
      {"a cat on the primary monitor",
       {primary, {primary}, screen, ScreenRect{1400, 600, 1796, 1002}, 96},
       ScreenRect{965, 32, 1630, 968}},
      {"a cat on the second monitor selects its work area",
       {primary, {primary, second}, {0, 0, 3840, 1080}, ScreenRect{3000, 500, 3396, 902}, 96},
       ScreenRect{2565, -57, 3230, 879}},
      {"a split point on no monitor keeps the primary area",
       {primary, {primary, second}, {0, 0, 3840, 1080}, ScreenRect{3000, 2000, 3396, 2402}, 96},
       ScreenRect{1349, 109, 2014, 1045}},
      // The glass starts at the clip's left edge.
      {"a cat at the left edge",
       {primary, {primary}, screen, ScreenRect{0, 600, 396, 1002}, 96},
       ScreenRect{-48, 32, 617, 968}},
      {"a WorkerW that misses the area", {primary, {primary}, {2000, 0, 3000, 1080}, std::nullopt, 96}, std::nullopt},
      {"a 1 x 1 clip gives a 1 x 1 tank",
       {primary, {primary}, {500, 500, 501, 501}, std::nullopt, 96},
       ScreenRect{500, 500, 501, 501}},
      {"a 2 x 3 clip cannot hold the glass of its tank",
       {primary, {primary}, {500, 500, 502, 503}, std::nullopt, 96},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto rect = wg::corner_tank_rect(c.input);
    if (c.rect) {
      // Stops before the value is read, since a failed result has none to compare.
      ASSERT_TRUE(rect.ok()) << rect.error();
      EXPECT_EQ(rect.value(), *c.rect);
    } else {
      ASSERT_FALSE(rect.ok());
      EXPECT_EQ(rect.error(), "WorkerW 无法容纳猫角迷你缸。");
    }
  }
}

TEST(MonitorReads, PrimaryAreasAndTheirFailures) {
  // Each entry is the monitor's full area followed by its work area. The flag of the first
  // function chooses between them: true gives the height of 1440, false the 1400 that is left for
  // windows.
  platform::sim::SimMonitors monitors(
      {{{-1920, 0, 0, 1080}, {-1920, 0, 0, 1080}}, {{0, 0, 2560, 1440}, {0, 0, 2560, 1400}}});
  // The primary monitor is the one at the origin, wherever it is listed.
  EXPECT_EQ(wg::primary_monitor_area(monitors, true).value(), (ScreenRect{0, 0, 2560, 1440}));
  EXPECT_EQ(wg::primary_monitor_area(monitors, false).value(), (ScreenRect{0, 0, 2560, 1400}));
  EXPECT_EQ(wg::primary_work_area(monitors).value(), (ScreenRect{0, 0, 2560, 1400}));

  monitors.fail("GetMonitorInfoW", 6, "The handle is invalid.");
  auto failed = wg::primary_work_area(monitors);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "读取主显示器失败: The handle is invalid. (os error 6)");
  // The failure held for one read, and nothing of it is remembered: the next call asks the
  // monitors again.
  EXPECT_TRUE(wg::primary_work_area(monitors).ok());
}

TEST(MonitorReads, MiniTankRectReadsInOrderAndPassesFailuresThrough) {
  // One monitor at 144 DPI repeats the table's case without a cat, so the same rectangle shows
  // that the DPI and the work area reach the placement.
  platform::sim::SimMonitors monitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}}, 144);
  const ScreenRect screen{0, 0, 1920, 1080};
  auto placed = wg::mini_tank_rect(monitors, screen, std::nullopt);
  ASSERT_TRUE(placed.ok()) << placed.error();
  EXPECT_EQ(placed.value(), (ScreenRect{887, 51, 1552, 987}));

  // The monitor read comes first, so its failure wins over the WorkerW's.
  monitors.fail("GetMonitorInfoW", 1461, "Invalid monitor handle.");
  auto both =
      wg::mini_tank_rect(monitors, base::Result<ScreenRect>::failure("读取客户区失败: x (os error 5)"), std::nullopt);
  EXPECT_EQ(both.error(), "读取主显示器失败: Invalid monitor handle. (os error 1461)");
  // The same call once more: the monitor failure is used up, so the error handed in for the client
  // area now comes through unchanged.
  auto client =
      wg::mini_tank_rect(monitors, base::Result<ScreenRect>::failure("读取客户区失败: x (os error 5)"), std::nullopt);
  EXPECT_EQ(client.error(), "读取客户区失败: x (os error 5)");
}

}  // namespace
