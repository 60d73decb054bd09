/*
 * Runs the update check's logic without network, windows or real waiting, by giving it a World
 * whose callbacks return scripted answers and record what was asked of them. A check asks the
 * feed, shows boxes or waits for the user to be idle, then hands the staged release over. The
 * in_progress flag ties the steps together: starting a check sets it, and it stays set after a
 * successful hand-over but is cleared on the other ways out tested here. The rest covers the
 * schedule between checks, the idle threshold setting and the log file, which is tested on a real
 * scratch folder.
 */
#include "updater/update_check.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/scratch_folder.hpp"
#include "updater/idle_threshold.hpp"
#include "updater/update_log.hpp"

namespace {

using namespace std::chrono_literals;
using updater::FeedError;
using updater::FeedOutcome;
using updater::StagedUpdate;
using updater::UpToDate;

// The clock's starting point in seconds. Expiry times are written relative to it, so the tests do
// not depend on the real date.
constexpr std::int64_t kStart = 1'800'000'000;

struct Box {
  std::string text;
  // True for a Yes/No box, false for a notice that needs no answer.
  bool question = false;
  bool operator==(const Box&) const = default;
};

// Everything a check reaches, played by the test: the feed's answer, the
// user's answers to the boxes, the user's idle time at each look, and a
// clock the sleeps move forward.
struct World {
  FeedOutcome outcome = UpToDate{};
  // Taken from the front, one for each question. Once it is empty a question is answered No, so a
  // box the test did not expect cannot lead to an installation.
  std::deque<bool> answers;
  // The idle time at each look; the last one stays.
  std::deque<std::uint32_t> idle{0};
  // In milliseconds, four minutes. An idle time that reaches it counts as the user being away.
  std::uint32_t threshold = 240000;
  bool hand_over_refused = false;

  // Moves only when the check sleeps, so expiry depends on the waits the check asks for and not on
  // how fast the test runs.
  std::int64_t now = kStart;
  int feed_checks = 0;
  std::vector<Box> boxes;
  std::vector<std::string> log;
  std::vector<std::string> errors;
  std::vector<std::chrono::milliseconds> sleeps;
  std::optional<updater::InstallTask> handed;

  // The callbacks keep a pointer to this World, so it must stay in place for as long as the
  // returned calls are used.
  updater::CheckCalls calls() {
    updater::CheckCalls c;
    c.check_feed = [this] {
      ++feed_checks;
      return outcome;
    };
    c.box = [this](const std::string& text, bool question) {
      boxes.push_back({text, question});
      // A notice uses up no answer; otherwise it would shift the answers meant for later
      // questions.
      if (!question || answers.empty()) return false;
      const bool yes = answers.front();
      answers.pop_front();
      return yes;
    };
    c.log = [this](std::string_view m) { log.emplace_back(m); };
    c.error_line = [this](std::string_view l) { errors.emplace_back(l); };
    c.idle_millis = [this] {
      const std::uint32_t v = idle.front();
      // The last value is kept, so front() stays valid however often the check looks. The queue
      // must start with at least one value.
      if (idle.size() > 1) idle.pop_front();
      return v;
    };
    c.idle_threshold = [this] { return threshold; };
    c.unix_now = [this] { return now; };
    c.sleep = [this](std::chrono::milliseconds d) {
      sleeps.push_back(d);
      now += std::chrono::duration_cast<std::chrono::seconds>(d).count();
      // False means the wait ran its full length; true would tell the check to stop.
      return false;
    };
    c.language = [] { return std::uint8_t{0}; };
    c.hand_over = [this](updater::InstallTask task) {
      // On refusal the task ends with this call, and nothing is recorded in handed.
      if (hand_over_refused) return false;
      handed = std::move(task);
      return true;
    };
    return c;
  }
};

// A release newer than the 0.1.2 used elsewhere, valid for an hour by default. Its deletion
// function is empty, so dropping it touches no file.
StagedUpdate release(std::int64_t expires_at = kStart + 3600) {
  return StagedUpdate{"0.1.3", updater::StagedFile("/nowhere/marevo.update", {}), expires_at};
}

TEST(UpdateSchedule, FirstCheckAfter45SecondsThenEveryFourHoursUntilStopped) {
  std::vector<std::chrono::milliseconds> sleeps;
  int checks = 0;
  // The wait comes before the check. Sleeps 1 and 2 return false and each is followed by a check;
  // sleep 3 returns true, so the loop ends with three sleeps and two checks.
  updater::update_schedule_loop(
      [&](std::chrono::milliseconds d) {
        sleeps.push_back(d);
        return sleeps.size() == 3;
      },
      [&] { ++checks; });
  EXPECT_EQ(sleeps, (std::vector<std::chrono::milliseconds>{45s, 14400s, 14400s}));
  EXPECT_EQ(checks, 2);

  // Stopped during the first wait: no check at all.
  checks = 0;
  updater::update_schedule_loop([](std::chrono::milliseconds) { return true; }, [&] { ++checks; });
  EXPECT_EQ(checks, 0);
}

TEST(UpdateSchedule, OnlyOneCheckRunsAndAThreadThatCannotStartFreesTheFlag) {
  std::atomic<bool> in_progress{false};
  int started = 0;
  // The comma expression counts the start and then reports that the thread started.
  EXPECT_TRUE(updater::begin_update_check(in_progress, [&] { return ++started, true; }));
  // A second start, manual or not, while the first runs: nothing at all.
  EXPECT_FALSE(updater::begin_update_check(in_progress, [&] { return ++started, true; }));
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(in_progress.load());

  // Plays the end of the first check, which would otherwise block the next start.
  in_progress = false;
  EXPECT_FALSE(updater::begin_update_check(in_progress, [] { return false; }));
  EXPECT_FALSE(in_progress.load());
  // Starting again works only because the failed start gave the flag back; a flag left set would
  // block updates until the program ends.
  EXPECT_TRUE(updater::begin_update_check(in_progress, [] { return true; }));
}

TEST(UpdateCheck, EachOutcomeLogsShowsAndHandsOverAsTheUserChose) {
  const Box confirm{"Check for updates?", true};
  const Box install{"Install 0.1.3 and restart?", true};
  const Box failed{"The update could not be completed.", false};
  const Box current{"Marevo is up to date.", false};
  struct Case {
    const char* name;
    bool manual;
    FeedOutcome outcome;
    std::deque<bool> answers;
    std::vector<std::string> log;
    std::vector<Box> boxes;
    bool handed;
  };
  // Automatic checks show no box at all, even on failure. Answering No to the first box leaves the
  // log empty, because the check line is written only after the user agrees.
  const std::vector<Case> cases = {
      {"manual, No to the first box", true, UpToDate{}, {false}, {}, {confirm}, false},
      {"manual failure",
       true,
       FeedError{"update request failed"},
       {true},
       {"check (manual)", "failed: update request failed"},
       {confirm, failed},
       false},
      {"automatic failure",
       false,
       FeedError{"update request failed"},
       {},
       {"check (auto)", "failed: update request failed"},
       {},
       false},
      {"manual, up to date", true, UpToDate{}, {true}, {"check (manual)", "up to date"}, {confirm, current}, false},
      {"automatic, up to date", false, UpToDate{}, {}, {"check (auto)", "up to date"}, {}, false},
      {"manual, install declined",
       true,
       release(),
       {true, false},
       {"check (manual)", "found 0.1.3 and verified"},
       {confirm, install},
       false},
      {"manual, install accepted",
       true,
       release(),
       {true, true},
       {"check (manual)", "found 0.1.3 and verified"},
       {confirm, install},
       true},
      {"automatic, user away",
       false,
       release(),
       {},
       {"check (auto)", "found 0.1.3 and verified", "0.1.3 staged, waiting for idle"},
       {},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    w.outcome = c.outcome;
    w.answers = c.answers;
    // 300000 ms is past the 240000 ms threshold, so the automatic case goes through at its first
    // look.
    w.idle = {300000};
    // The flag is set beforehand, as begin_update_check leaves it when it starts the thread.
    std::atomic<bool> in_progress{true};
    updater::run_update_check(in_progress, w.calls(), c.manual);
    EXPECT_EQ(w.log, c.log);
    EXPECT_EQ(w.boxes, c.boxes);
    EXPECT_EQ(w.handed.has_value(), c.handed);
    // The installation clears the flag once it was handed over.
    EXPECT_EQ(in_progress.load(), c.handed);
    // The one case with an empty log is the declined one, and it must not reach the feed either.
    EXPECT_EQ(w.feed_checks, c.log.empty() ? 0 : 1);
    if (const auto* error = std::get_if<FeedError>(&c.outcome))
      EXPECT_EQ(w.errors, std::vector<std::string>{"Marevo: update check: " + error->text});
    else
      EXPECT_TRUE(w.errors.empty());
    if (c.handed) {
      EXPECT_EQ(w.handed->update, std::get<StagedUpdate>(c.outcome));
      EXPECT_EQ(w.handed->manual, c.manual);
      // The threshold travels with the task, so the receiver gets the same value the check waited
      // for.
      EXPECT_EQ(w.handed->idle_threshold_ms, 240000u);
    }
  }
}

TEST(UpdateCheck, AnAutomaticUpdateWaitsWhileTheUserTypesAndIsDroppedWhenItExpires) {
  {
    SCOPED_TRACE("the user leaves after two looks");
    World w;
    w.outcome = release();
    // 1000 and 3000 ms are below 240000, so each costs a 5 s sleep; the third look, 250000 ms,
    // ends the wait.
    w.idle = {1000, 3000, 250000};
    std::atomic<bool> in_progress{true};
    updater::run_update_check(in_progress, w.calls(), false);
    EXPECT_EQ(w.sleeps, (std::vector<std::chrono::milliseconds>{5s, 5s}));
    ASSERT_TRUE(w.handed.has_value());
    EXPECT_TRUE(in_progress.load());
  }
  {
    SCOPED_TRACE("the user never leaves");
    World w;
    // 12 s is deliberately no multiple of the 5 s step, so the expiry falls between two looks.
    w.outcome = release(kStart + 12);
    w.idle = {0};
    std::atomic<bool> in_progress{true};
    updater::run_update_check(in_progress, w.calls(), false);
    // Looks at 0, 5 and 10 s; at 15 s the release has expired.
    EXPECT_EQ(w.sleeps.size(), 3u);
    EXPECT_EQ(w.log.back(), "staged update expired before idle");
    EXPECT_FALSE(w.handed.has_value());
    EXPECT_FALSE(in_progress.load());
  }
  {
    SCOPED_TRACE("the UI thread no longer takes tasks");
    World w;
    w.outcome = release();
    // An idle time of 0 already reaches a threshold of 0, so the check goes straight to the
    // hand-over without sleeping.
    w.threshold = 0;
    w.hand_over_refused = true;
    std::atomic<bool> in_progress{true};
    updater::run_update_check(in_progress, w.calls(), false);
    EXPECT_TRUE(w.sleeps.empty());
    // With the hand-over refused, no installation will clear the flag, so the check must do it
    // itself.
    EXPECT_FALSE(in_progress.load());
  }
}

TEST(UpdateCheck, AStopDuringTheIdleWaitEndsTheCheckQuietly) {
  World w;
  w.outcome = release();
  updater::CheckCalls calls = w.calls();
  // World's idle time stays 0, so the check has to sleep, and this first sleep reports the stop.
  calls.sleep = [](std::chrono::milliseconds) { return true; };
  std::atomic<bool> in_progress{true};
  updater::run_update_check(in_progress, calls, false);
  // The waiting line is still the last one: a stop is logged neither as a failure nor as an
  // expiry.
  EXPECT_EQ(w.log.back(), "0.1.3 staged, waiting for idle");
  EXPECT_FALSE(w.handed.has_value());
  EXPECT_FALSE(in_progress.load());
}

// A staged release that is not handed over is deleted before the flag
// clears, so the next check never finds its own file deleted under it.
TEST(UpdateCheck, AStagedFileNotHandedOverGoesBeforeTheNextCheckMayStart) {
  struct Case {
    const char* name;
    bool manual;
    std::deque<bool> answers;
    bool refused;
    bool stop;
  };
  const Case cases[] = {
      {"the user declines", true, {true, false}, false, false},
      {"the UI cannot take it", true, {true, true}, true, false},
      {"the program stops during the idle wait", false, {}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    w.answers = c.answers;
    w.hand_over_refused = c.refused;
    std::atomic<bool> in_progress{true};
    std::vector<bool> deleted_while_in_progress;
    updater::CheckCalls calls = w.calls();
    // The release is made inside the callback, so World holds no copy of it, and its deletion
    // function notes the flag's state at the moment it runs.
    calls.check_feed = [&] {
      return FeedOutcome(StagedUpdate{"0.1.3",
                                      updater::StagedFile("/nowhere/marevo.update",
                                                          [&](const std::filesystem::path&) {
                                                            deleted_while_in_progress.push_back(in_progress.load());
                                                          }),
                                      kStart + 3600});
    };
    if (c.stop) calls.sleep = [](std::chrono::milliseconds) { return true; };
    updater::run_update_check(in_progress, calls, c.manual);
    // One entry means deleted exactly once, and true means the flag was still set then. Clearing
    // first would let a new check stage its file at the same path and lose it.
    EXPECT_EQ(deleted_while_in_progress, std::vector<bool>{true});
    EXPECT_FALSE(in_progress.load());
  }
}

TEST(UpdateIdleThreshold, WholeSecondsBelow3601ElseFourMinutes) {
  struct Case {
    std::optional<std::string_view> value;
    std::uint32_t millis;
  };
  // 3600 is the largest accepted value. 4294967296 falls back to four minutes instead of wrapping
  // to 0, which would mean no waiting at all. An unset value and an empty one give the same
  // result.
  const Case cases[] = {
      {"0", 0},        {"3600", 3600000}, {" 12\t", 12000}, {"3601", 240000},       {"abc", 240000},
      {"12s", 240000}, {"-1", 240000},    {"", 240000},     {std::nullopt, 240000}, {"4294967296", 240000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? std::string(*c.value) : "unset");
    EXPECT_EQ(updater::idle_threshold_millis(c.value), c.millis);
  }
}

TEST(UpdateLog, LinesAreTimeVersionMessageAndALongLogStartsOver) {
  EXPECT_EQ(updater::update_log_line(1700000000, "0.1.2", "check (auto)"), "1700000000 v0.1.2 check (auto)\n");
  // Without a root folder there is no log path.
  EXPECT_EQ(updater::update_log_path(std::nullopt, "app.id"), std::nullopt);

  test_support::ScratchFolder home;
  const std::filesystem::path log = *updater::update_log_path(home.path(), "app.id");
  EXPECT_EQ(log, home / "app.id" / "update.log");
  // The folder is made on the first line.
  updater::append_update_log(log, "1 v0.1.2 one\n");
  updater::append_update_log(log, "2 v0.1.2 two\n");
  EXPECT_EQ(test_support::read_bytes(log), "1 v0.1.2 one\n2 v0.1.2 two\n");

  // Exactly at the limit it stays; past it, the next line starts a new log.
  test_support::write_bytes(log, std::string(65536, 'x'));
  updater::append_update_log(log, "3 v0.1.2 three\n");
  // The new line is 15 bytes long. The size is checked before writing, so the log may end up past
  // 65536 by one line.
  EXPECT_EQ(std::filesystem::file_size(log), 65536u + 15u);
  test_support::write_bytes(log, std::string(70000, 'x'));
  updater::append_update_log(log, "4 v0.1.2 four\n");
  EXPECT_EQ(test_support::read_bytes(log), "4 v0.1.2 four\n");
}

TEST(UpdateLog, ALinkOrAPipeAtTheLogIsLeftAloneAndNothingBlocks) {
  test_support::ScratchFolder home;
  const std::filesystem::path log = home / "update.log";
  const std::filesystem::path elsewhere = home / "elsewhere";
  // The target is past the size limit, so following the link would show either way: starting over
  // would shrink it and appending would make it grow.
  test_support::write_bytes(elsewhere, std::string(70000, 'y'));
  std::filesystem::create_symlink(elsewhere, log);
  updater::append_update_log(log, "1 v0.1.2 one\n");
  EXPECT_EQ(std::filesystem::file_size(elsewhere), 70000u);
  EXPECT_TRUE(std::filesystem::is_symlink(log));

  std::filesystem::remove(log);
  // Nobody reads this pipe, and a plain blocking open for writing would wait for a reader forever.
  // That the next call returns is itself part of the test.
  ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
  updater::append_update_log(log, "2 v0.1.2 two\n");
  EXPECT_TRUE(std::filesystem::is_fifo(log));
}

}  // namespace
