// The tank settings' writer: a change of a stored setting is flushed off
// the calling thread, the calls that read go on meanwhile, and the change's
// caller hears only once its save has finished, its failure as its error.
#include "desktop/prefs_writer.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "desktop/tank_commands.hpp"
#include "support/files.hpp"
#include "support/tank_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using base::Json;

// The system's rename of the settings file, held until the test lets it
// go: each held rename says it has started, then waits.
struct HeldRename {
  std::mutex mutex;
  std::condition_variable changed;
  int started = 0;
  int released = 0;
  int fail_with = 0;  // the errno a let-go rename fails with; 0: it renames

  int operator()(const fs::path& from, const fs::path& to) {
    std::unique_lock<std::mutex> lk(mutex);
    const int mine = ++started;
    changed.notify_all();
    changed.wait(lk, [&] { return released >= mine; });
    if (fail_with != 0) return fail_with;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }
  void wait_started(int count) {
    std::unique_lock<std::mutex> lk(mutex);
    changed.wait(lk, [&] { return started >= count; });
  }
  void release(int fail = 0) {
    std::lock_guard<std::mutex> g(mutex);
    fail_with = fail;
    ++released;
    changed.notify_all();
  }
};

class PrefsWrites : public ::testing::Test, public test_support::TankHarness {
 public:
  PrefsWrites() {
    open_tank();
    state().prefs_writer.rename = [held = held](const fs::path& from, const fs::path& to) { return (*held)(from, to); };
  }
  ~PrefsWrites() override { (void)state().prefs_writer.stop(); }

  fs::path prefs_file() const { return data_folder() / "tank-prefs.json"; }
  std::string light() { return tank().light_mode; }

  std::shared_ptr<HeldRename> held = std::make_shared<HeldRename>();
};

TEST_F(PrefsWrites, ReadsGoOnWhileAWriteIsFlushedAndItsAnswerWaitsForTheSave) {
  const std::uint64_t revision = tank().revision;
  test_support::ReplyCapture write = send("set_light_mode", {{"mode", "night"}});
  held->wait_started(1);
  EXPECT_FALSE(write.answered());

  // The reader is answered while the write waits, with the record as it
  // stands: the change is not applied before it is saved.
  test_support::ReplyCapture read = send("get_tank_state");
  ASSERT_TRUE(read.answered());
  EXPECT_EQ(read.value()["lightMode"], "day");
  EXPECT_TRUE(take_events().empty());

  held->release();
  ASSERT_TRUE(write.wait());
  ASSERT_TRUE(write.ok()) << write.error();
  EXPECT_EQ(write.value()["lightMode"], "night");
  // A read after the answer sees the change, announced once.
  EXPECT_EQ(call("get_tank_state").value()["lightMode"], "night");
  EXPECT_EQ(tank().revision, revision + 1);
  EXPECT_EQ(take_events().size(), 1u);
  EXPECT_EQ(Json::parse(test_support::read_bytes(prefs_file()))["light_mode"], "night");
}

TEST_F(PrefsWrites, AFailedFlushIsTheWritersErrorAndChangesNothing) {
  const desktop::TankState before = tank();
  test_support::ReplyCapture write = send("set_water_tuning", {{"key", "wave"}, {"value", 1.5}});
  held->wait_started(1);
  held->release(EIO);
  ASSERT_TRUE(write.wait());
  ASSERT_FALSE(write.ok());
  EXPECT_TRUE(write.error().starts_with("无法保存鱼缸设置：")) << write.error();
  EXPECT_EQ(desktop::tank_state_json(tank()), desktop::tank_state_json(before));
  EXPECT_TRUE(take_events().empty());
  EXPECT_FALSE(fs::exists(prefs_file()));
  EXPECT_TRUE(test_support::temporary_files(data_folder()).empty());
}

// Changes that wait behind a flush go to disk together in one write, in
// the order they came; when that write fails, each is tried alone, so
// each caller gets the answer it would have had by itself.
TEST_F(PrefsWrites, ChangesThatWaitedAreWrittenTogetherInOrder) {
  struct Case {
    const char* name;
    int fail_together;  // errno of the write of the waiting changes
  };
  for (const Case& c : {Case{"saved together", 0}, Case{"failed together", EIO}}) {
    SCOPED_TRACE(c.name);
    const std::uint64_t revision = tank().revision;
    const int renames = held->started;
    test_support::ReplyCapture first = send("set_light_mode", {{"mode", light() == "night" ? "day" : "night"}});
    held->wait_started(renames + 1);
    // Behind the held flush: two changes of one field (the last wins) and
    // one that is no change.
    test_support::ReplyCapture sunset = send("set_light_mode", {{"mode", "sunset"}});
    test_support::ReplyCapture off = send("set_light_mode", {{"mode", "off"}});
    test_support::ReplyCapture same = send("set_power_mode", {{"mode", "auto"}}, "studio");
    held->release();
    ASSERT_TRUE(first.wait());
    ASSERT_TRUE(first.ok()) << first.error();
    held->wait_started(renames + 2);
    held->release(c.fail_together);
    if (c.fail_together != 0) {
      // One at a time now; each of the two changes fails alone.
      for (int alone = 0; alone < 2; ++alone) {
        held->wait_started(renames + 3 + alone);
        held->release(EIO);
      }
    }
    for (auto* reply : {&sunset, &off, &same}) ASSERT_TRUE(reply->wait());
    if (c.fail_together == 0) {
      EXPECT_EQ(held->started, renames + 2);
      for (auto* reply : {&sunset, &off, &same}) {
        ASSERT_TRUE(reply->ok()) << reply->error();
        EXPECT_EQ(reply->value()["lightMode"], "off");
      }
      EXPECT_EQ(tank().revision, revision + 3);
      EXPECT_EQ(Json::parse(test_support::read_bytes(prefs_file()))["light_mode"], "off");
    } else {
      EXPECT_TRUE(sunset.error().starts_with("无法保存鱼缸设置：")) << sunset.error();
      EXPECT_TRUE(off.error().starts_with("无法保存鱼缸设置：")) << off.error();
      ASSERT_TRUE(same.ok()) << same.error();
      EXPECT_EQ(tank().revision, revision + 1);
      EXPECT_EQ(light(), first.value()["lightMode"]);
    }
    held->fail_with = 0;
    take_events();
  }
}

TEST_F(PrefsWrites, AStoppedWriterRefusesWithTheQuittingText) {
  ASSERT_TRUE(state().prefs_writer.stop());
  test_support::ReplyCapture write = call("set_light_mode", {{"mode", "night"}});
  EXPECT_EQ(write.error(), shell::kQuittingError);
  EXPECT_EQ(light(), "day");
}

}  // namespace
