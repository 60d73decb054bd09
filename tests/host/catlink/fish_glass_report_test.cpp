/*
 * Takes the page's report about the cat at the glass all the way to the file in the sync folder,
 * with a simulated desktop holding the tank's window. Some tests parse and publish the report
 * directly with a fixed clock and pid, and one goes through the command dispatcher. What is
 * written depends on the wallpaper session: its kind, its watcher and the window's rectangle
 * decide whether the tank counts as attached. The peck sequence lives in the app's state and goes
 * on from the file, so the order of seeding, publishing and leaving matters.
 */
#include "catlink/fish_glass_report.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "catlink/sync_folder.hpp"
#include "desktop/desktop_calls.hpp"
#include "desktop/wallpaper_mode.hpp"
#include "support/files.hpp"
#include "support/pressed_tank.hpp"

namespace {

namespace fs = std::filesystem;
using base::Json;
using platform::ScreenRect;
using test_support::read_bytes;
using test_support::write_bytes;

// The four numbers are edges, not a size: 1615 - 950 gives the width and 976 - 40 the height.
constexpr ScreenRect kTankRect{950, 40, 1615, 976};  // 665 x 936

const Json kPecking = Json::parse(
    R"({"catSide":"right","state":"pecking","peckCount":2,"peckSeq":3,"glass":[1.0,0.5],"glance":null,"nearestB":0.75})");

class FishGlassReport : public test_support::TankFixture {
 protected:
  FishGlassReport() {
    catlink::register_fish_glass_commands(registry, desktop::glass_report_calls);
    window = &open_tank();
    window->rect = shell::Rect{1286, 0, 634, 1036};
    window->visible = true;
    handle = window->native_handle().value();
    // The dereference needs the environment of the base fixture to yield a sync folder; the folder
    // itself need not exist yet.
    folder = *catlink::sync_dir_unchecked();
  }
  ~FishGlassReport() override { test_support::drop_session(*this); }

  // The tank pressed in as the mini tank (or the giant one), standing on
  // kTankRect.
  void attach(bool mini) {
    (void)test_support::press_tank_in(*this, mini);
    // The move comes after the press, so that the window ends up on the rectangle the expected
    // records are worked out from.
    sim_desktop().move_window(handle, kTankRect);
  }
  // Only the sequence matters here: the first report published with nothing cached counts on from
  // it.
  void seed_file(std::uint64_t peck_seq) {
    fs::create_directories(folder);
    write_bytes(folder / catlink::kFishGlassFile, R"({"v":1,"peckSeq":)" + std::to_string(peck_seq) + "}");
  }
  // Bypasses the dispatcher, and with it the check of the calling window, so that the test's own
  // clock and pid reach the file.
  void publish(const Json& report) {
    auto read = catlink::read_report(report);
    ASSERT_TRUE(read.ok()) << read.error();
    catlink::publish_fish_glass_report(desktop::glass_report_calls(*app), handle, read.value(), source);
  }
  Json written() { return Json::parse(read_bytes(folder / catlink::kFishGlassFile)); }

  // Runs the command as the dispatcher does (a task), serving the UI
  // thread's share of it meanwhile.
  test_support::ReplyCapture dispatch(const std::string& window_label, const Json& report) {
    test_support::ReplyCapture reply;
    shell::Invoke invoke =
        test_support::make_invoke("publish_fish_glass", Json{{"report", report}}, window_label, reply.reply());
    EXPECT_TRUE(commands::dispatch_command(registry, *app, invoke));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The command's task waits for work that only this thread can run, so blocking on the reply
    // here would never end. The deadline keeps a lost reply from hanging the run; callers check
    // answered() before they use the reply.
    while (!reply.answered() && std::chrono::steady_clock::now() < until) {
      app->run_posted();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return reply;
  }

  test_support::TestWindow* window = nullptr;
  platform::WindowHandle handle = 0;
  fs::path folder;
  // A fixed time and pid let a test compare the whole text of the file.
  catlink::GlassSource source{
      .now_ms = [] { return std::uint64_t{1700000000000}; }, .pid = 4242, .write = catlink::system_sync_rename_ops()};
};

TEST_F(FishGlassReport, TheAttachedMiniTanksReportIsWrittenForTheCat) {
  attach(true);
  seed_file(40);
  publish(kPecking);
  // The sequence is the file's 40 plus the page's 3. The glass point is in screen pixels: the
  // fraction 1.0 lands on the last column, 950 + 664 = 1614, and 0.5 of 936 gives 40 + 468 = 508.
  EXPECT_EQ(read_bytes(folder / catlink::kFishGlassFile),
            R"({"v":1,"ts":1700000000000,"pid":4242,"attached":true,"tank":{"x":950,"y":40,"w":665,"h":936},)"
            R"("glassRect":{"x":998,"y":97,"w":523,"h":874},"catSide":"right","state":"pecking","peckCount":2,)"
            R"("peckSeq":43,"glass":{"x":1614,"y":508},"nearestB":0.75})");

  // The page's count goes on, then starts again after a reload.
  for (const auto& [page, file] : {std::pair{5, 45}, std::pair{1, 46}}) {
    Json report = kPecking;
    report["peckSeq"] = page;
    publish(report);
    EXPECT_EQ(written()["peckSeq"], file) << "page count " << page;
  }
}

TEST_F(FishGlassReport, OnlyTheMiniTankWithItsWatcherRunningIsAttached) {
  struct Case {
    const char* name;
    bool mini;
    bool stopping;
  } cases[] = {{"giant tank", false, false}, {"mini tank whose watcher stops", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    attach(c.mini);
    // Only the stop is requested; the session itself is still there, and that is already enough to
    // count as detached.
    if (c.stopping) state().wallpaper_session.lock()->value().watcher.request_stop();
    publish(kPecking);
    const Json record = written();
    EXPECT_EQ(record["attached"], false);
    EXPECT_FALSE(record.contains("glassRect"));
    EXPECT_EQ(record["catSide"], nullptr);
    EXPECT_EQ(record["state"], "idle");
    EXPECT_EQ(record["peckCount"], 0);
    EXPECT_EQ(record["glass"], nullptr);
    EXPECT_FALSE(record.contains("nearestB"));
    // The tank's rectangle is written even when detached; only what concerns the cat at the glass
    // is blanked.
    EXPECT_EQ(record["tank"], (Json{{"x", 950}, {"y", 40}, {"w", 665}, {"h", 936}}));
    // Ends this session so that the next case can press the same window in again.
    test_support::drop_session(*this);
  }
}

TEST_F(FishGlassReport, NothingIsWrittenWithoutTheWindowsRectangle) {
  attach(true);
  sim_desktop().fail("GetClientRect", 5, "Access is denied.");
  publish(kPecking);
  EXPECT_FALSE(fs::exists(folder / catlink::kFishGlassFile));
  // The rectangle is needed before the sequence is touched. Had the skipped report been cached,
  // its 3 pecks would be missing from the next one's sum.
  EXPECT_FALSE(state().cat_glass.snapshot().has_value()) << "a skipped report counts no pecks";
}

TEST_F(FishGlassReport, TheCommandAnswersNullAndWritesOnlyTheTankWindowsReports) {
  attach(true);
  test_support::ReplyCapture studio = dispatch("studio", kPecking);
  ASSERT_TRUE(studio.answered());
  // The ignored window gets the same null as the tank's own, so the reply does not tell whether
  // anything was written.
  EXPECT_EQ(studio.value(), nullptr);
  EXPECT_FALSE(fs::exists(folder / catlink::kFishGlassFile)) << "the studio's report is ignored";

  test_support::ReplyCapture main = dispatch("main", kPecking);
  ASSERT_TRUE(main.answered());
  EXPECT_EQ(main.value(), nullptr);
  // No file was seeded, so the count starts from 0, and the studio's ignored report has added
  // nothing to it.
  EXPECT_EQ(written()["peckSeq"], 3);
  EXPECT_EQ(written()["attached"], true);

  // peckCount and peckSeq are missing, and both are required.
  test_support::ReplyCapture bad = dispatch("main", Json{{"state", "idle"}});
  ASSERT_TRUE(bad.answered());
  EXPECT_FALSE(bad.ok()) << "a report that cannot be read is refused as an argument";
}

TEST_F(FishGlassReport, LeavingTheDesktopTellsTheCatTheTankIsGone) {
  attach(true);
  seed_file(40);
  publish(kPecking);
  // Leaving writes the record by itself; no further report from the page is needed.
  ASSERT_TRUE(desktop::leave_wallpaper_mode(*app).ok());
  const Json record = written();
  EXPECT_EQ(record["attached"], false);
  EXPECT_FALSE(record.contains("glassRect"));
  EXPECT_EQ(record["catSide"], nullptr);
  EXPECT_EQ(record["state"], "idle");
  EXPECT_EQ(record["peckCount"], 0);
  EXPECT_EQ(record["peckSeq"], 43) << "the last written sequence";
  EXPECT_EQ(record["glass"], nullptr);
  EXPECT_FALSE(record.contains("glance"));
  EXPECT_FALSE(record.contains("nearestB"));
  // Read after leaving, since the window has moved back by then and the record must show where it
  // now is.
  const auto restored = sim_desktop().client_rect_of(handle);
  ASSERT_TRUE(restored.has_value());
  EXPECT_EQ(record["tank"], catlink::pixel_rect_json(catlink::pixel_rect_of(*restored)));
  EXPECT_NE(record["tank"]["x"], 950) << "the restored window's rectangle, not the attached one";
}

}  // namespace
