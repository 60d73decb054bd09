/*
 * Runs the installer and the leftover clean-up on real files in a scratch folder, with the
 * system's file calls wrapped so that a test can refuse any of the wrapped ones by name. A test
 * sets the failures and the handover on a Program first, then calls install(), which stages the
 * new file, fills in the installer's callbacks with recorders and runs everything to its end on
 * the calling thread. The checks then compare three things: the bytes left under the program's
 * name, ".old" and ".update", the order of the recorded calls, and the texts in the Outcome.
 */
#include "updater/install_update.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/scratch_folder.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The installer's clock is fixed at this second, so expiry depends only on the task: kNow + 60 is
// still valid, kNow - 1 has expired.
constexpr std::int64_t kNow = 1'800'000'000;
// The literal is split after \x7f because a hex escape takes every hex digit that follows: in
// "\x7fELF" the E would become part of the escape.
const std::string kOld =
    "\x7f"
    "ELF old program";
const std::string kNew =
    "\x7f"
    "ELF new program, a little longer";

// The program's folder with its running file, and the system's file calls
// with failures a test chooses: the tests run as root, so a denial has to
// come from here. Every call is recorded as "<call> <file name>...".
struct Program {
  // Must stay declared before `exe`, whose initializer takes its path from this folder.
  test_support::ScratchFolder folder{"marevo-install"};
  fs::path exe = folder / "marevo";
  // Keys must match the recorded text exactly, for example "rename marevo.old marevo". An entry is
  // not used up: the same call fails each time it is made.
  std::map<std::string, std::string> failures;  // "<call> <file name>" -> error text
  // Holds refused calls too, since scripted() records before it looks for a failure. The wait for
  // the new program is added as well, so its place among the file calls can be checked.
  std::vector<std::string> calls;
  // One argument list per start that was not refused, with the program's path first.
  std::vector<std::vector<std::string>> spawned;
  // How the started program's wait ends, and whether it was ended.
  platform::HandoverEnd handover{platform::HandoverEnd::Kind::ready, ""};
  int ended = 0;

  // A plainly written file gets no execute bits, so mode 0751 shows whether an install or a
  // rollback kept the program's mode.
  Program() {
    test_support::write_bytes(exe, kOld);
    fs::permissions(exe, fs::perms(0751));
  }

  base::Status scripted(const std::string& call) {
    calls.push_back(call);
    if (auto it = failures.find(call); it != failures.end()) return base::Status::failure(it->second);
    return base::Status::success();
  }

  // Starts from the system's calls and replaces four of them, so whatever else the structure holds
  // still acts on the real disk. The closures keep `this`, so the Program must outlive the result
  // and must not be moved; `real` is captured by value because it is a local here.
  platform::ProgramFiles files() {
    platform::ProgramFiles real = platform::system_program_files();
    platform::ProgramFiles f = real;
    auto name = [](const fs::path& p) { return p.filename().string(); };
    // A scripted refusal returns before the real call, so the disk stays as it was, just as after
    // a denied system call. The rename and create calls below work the same way.
    f.remove = [this, real, name](const fs::path& p) {
      base::Status s = scripted("remove " + name(p));
      return s ? real.remove(p) : s;
    };
    f.rename = [this, real, name](const fs::path& from, const fs::path& to) {
      base::Status s = scripted("rename " + name(from) + " " + name(to));
      return s ? real.rename(from, to) : s;
    };
    f.create_new = [this, real, name](const fs::path& p, const fs::path& model) {
      base::Status s = scripted("write " + name(p));
      return s ? real.create_new(p, model) : base::Result<platform::NewFile>::failure(s.error());
    };
    // No process is started. The arguments are kept only after the scripted check, so a refused
    // start leaves `spawned` empty while `calls` still shows the attempt.
    f.spawn = [this, name](const fs::path& p, const std::vector<std::string>& args) {
      base::Status s = scripted("spawn " + name(p));
      if (!s) return base::Result<platform::StartedProgram>::failure(s.error());
      std::vector<std::string> argv{p.string()};
      argv.insert(argv.end(), args.begin(), args.end());
      spawned.push_back(argv);
      platform::StartedProgram started;
      // Returns the scripted end at once instead of waiting. The limit is recorded in whole
      // seconds, so 60000 ms appears as "wait 60 s".
      started.wait_until_ready = [this](std::chrono::milliseconds limit, platform::StopFlag&) {
        calls.push_back("wait " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) +
                        " s");
        return handover;
      };
      started.end = [this] { ++ended; };
      return base::Result<platform::StartedProgram>(std::move(started));
    };
    return f;
  }

  // Reads the file named like the program plus `suffix`; "" means the program itself.
  // symlink_status does not follow links, so a dangling link counts as present rather than as a
  // missing file.
  std::optional<std::string> file(const std::string& suffix) {
    const fs::path p = exe.string() + suffix;
    if (!fs::exists(fs::symlink_status(p))) return std::nullopt;
    return test_support::read_bytes(p);
  }
};

// What one install did, as seen through its callbacks. `in_progress` starts out true, so a test
// that expects false relies on the installer having cleared the flag.
struct Outcome {
  std::vector<std::string> log;
  std::vector<std::string> errors;
  std::vector<std::string> reports;
  int exits = 0;
  bool in_progress = true;
};

// A verified release of kNew; its staged file is written beside the
// program when it is installed, as the download left it.
updater::InstallTask task(bool manual, std::int64_t expires_at = kNow + 60) {
  // The file handle is left empty on purpose: install() sees the empty path and stages kNew
  // itself.
  updater::StagedUpdate update{"0.1.3", {}, expires_at};
  return updater::InstallTask{std::move(update), 240000, manual, 0};
}

// The staged file as a download leaves it (mode 0751 like the program);
// one not installed is deleted when dropped, as the check's is.
updater::StagedFile stage(const Program& p) {
  // The deleter given below calls fs::remove directly and not through p.files(), so dropping the
  // handle removes the file without leaving an entry in `p.calls`. Tests can therefore expect no
  // calls and still find ".update" gone.
  const fs::path staged = p.exe.string() + ".update";
  test_support::write_bytes(staged, kNew);
  fs::permissions(staged, fs::perms(0751));
  return updater::StagedFile(staged, [](const fs::path& path) { fs::remove(path); });
}

// Runs one install and gathers what it reported. The default idle time lets an automatic install
// go ahead; a test passes 1000 to play a user who has just come back.
Outcome install(Program& p, updater::InstallTask t, std::uint32_t idle = 300000,
                base::Status wallpaper = base::Status::success()) {
  // A task that already names a file keeps it, which lets a test stage the file itself and tamper
  // with it before the install.
  if (t.update.file.path().empty()) t.update.file = stage(p);
  Outcome o;
  updater::InstallCalls c;
  c.program = p.exe;
  c.files = p.files();
  c.idle_millis = [idle] { return idle; };
  c.unix_now = [] { return kNow; };
  c.log = [&o](std::string_view m) { o.log.emplace_back(m); };
  c.error_line = [&o](std::string_view l) { o.errors.emplace_back(l); };
  c.report = [&o](std::string m) { o.reports.push_back(std::move(m)); };
  c.close_wallpaper = [wallpaper] { return wallpaper; };
  // Counts the request, then answers true through the comma operator, as if the exit had been
  // accepted.
  c.request_exit = [&o] { return ++o.exits, true; };
  // Runs the wait and its continuation right here, one after the other, so the install is over
  // when apply_staged_update returns. The callbacks refer to locals of this function, and the flag
  // is read just afterwards; a continuation on another thread would break both.
  c.await = [](auto wait, auto then) {
    platform::StopFlag stop;
    then(wait(stop));
  };
  // Set before the call, as for an update already under way; the tests expect every outcome,
  // including success and a silent refusal, to clear it.
  std::atomic<bool> in_progress{true};
  updater::apply_staged_update(in_progress, std::move(t), c);
  o.in_progress = in_progress.load();
  return o;
}

TEST(UpdateInstall, TheNewFileTakesTheProgramsNameAndModeAndTheNewProgramStarts) {
  Program p;
  const Outcome o = install(p, task(false));
  EXPECT_EQ(p.file(""), kNew);
  EXPECT_EQ(fs::status(p.exe).permissions(), fs::perms(0751));
  // The old file stays until the new program removes it.
  EXPECT_EQ(p.file(".old"), kOld);
  EXPECT_EQ(p.file(".update"), std::nullopt);
  // The wait being the last recorded call also shows that this process does not remove ".old"
  // itself after the handover.
  EXPECT_EQ(p.spawned, (std::vector<std::vector<std::string>>{{p.exe.string(), "--after-update"}}));
  // This program waits for the new one's sign before it exits.
  EXPECT_EQ(p.calls.back(), "wait 60 s");
  EXPECT_EQ(o.log, std::vector<std::string>{"installed 0.1.3, restarting"});
  EXPECT_TRUE(o.errors.empty());
  EXPECT_EQ(o.exits, 1);
  EXPECT_FALSE(o.in_progress);
}

TEST(UpdateInstall, EveryFailedStepLeavesTheOldProgramInPlaceAndSaysWhy) {
  // Each case scripts exactly one failure, and `calls_after_failure` is the complete undo that
  // must follow it. If the new file cannot take the name, the program already sits under ".old",
  // so it is renamed back before ".update" is deleted. If the earlier ".old" cannot be deleted,
  // nothing has moved yet and only the staged file goes.
  struct Case {
    const char* name;
    std::map<std::string, std::string> failures;
    bool old_leftover;  // a ".old" from an earlier update is there
    std::string text;
    std::vector<std::string> calls_after_failure;
  };
  const std::vector<Case> cases = {
      {"an earlier old file cannot be deleted",
       {{"remove marevo.old", "Operation not permitted"}},
       true,
       "Operation not permitted",
       {"remove marevo.update"}},
      {"the program cannot be moved aside",
       {{"rename marevo marevo.old", "Permission denied"}},
       false,
       "Permission denied",
       {"remove marevo.update"}},
      {"the new file cannot take the name",
       {{"rename marevo.update marevo", "Device or resource busy"}},
       false,
       "Device or resource busy",
       {"rename marevo.old marevo", "remove marevo.update"}},
      {"the new program cannot start",
       {{"spawn marevo", "Exec format error"}},
       false,
       "Exec format error",
       // The new bytes go back under ".update" and are then deleted.
       {"rename marevo marevo.update", "rename marevo.old marevo", "remove marevo.update"}},
  };
  for (const Case& c : cases) {
    for (bool manual : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (manual ? ", manual" : ", automatic"));
      Program p;
      if (c.old_leftover) test_support::write_bytes(p.exe.string() + ".old", "older");
      p.failures = c.failures;
      const Outcome o = install(p, task(manual));
      EXPECT_EQ(p.file(""), kOld);
      EXPECT_EQ(fs::status(p.exe).permissions(), fs::perms(0751));
      EXPECT_EQ(p.file(".update"), std::nullopt);
      // With a leftover, the scripted failure is the refusal to delete ".old", so that file is
      // still there and is not checked.
      if (!c.old_leftover) {
        EXPECT_EQ(p.file(".old"), std::nullopt);
      }
      EXPECT_EQ(o.log, std::vector<std::string>{"install failed: " + c.text});
      EXPECT_EQ(o.errors, std::vector<std::string>{"Marevo: update install: " + c.text});
      // The error line and the log are expected for both kinds of install, but the message for the
      // user only for a manual one.
      EXPECT_EQ(o.reports,
                manual ? std::vector<std::string>{"The update could not be completed."} : std::vector<std::string>{});
      EXPECT_EQ(o.exits, 0);
      EXPECT_FALSE(o.in_progress);
      // Finds the refused call and compares everything after it, so an extra or reordered undo
      // step fails too. The ASSERT keeps `failed + 1` from stepping past the end.
      const auto failed = std::find(p.calls.begin(), p.calls.end(), c.failures.begin()->first);
      ASSERT_NE(failed, p.calls.end());
      EXPECT_EQ(std::vector<std::string>(failed + 1, p.calls.end()), c.calls_after_failure);
    }
  }
}

// A verified release that cannot run: the old program takes its place
// back, as for any failed step, and says why.
TEST(UpdateInstall, ANewProgramThatEndsOrNeverTellsItIsReadyGivesThePlaceBack) {
  using Kind = platform::HandoverEnd::Kind;
  struct Case {
    const char* name;
    platform::HandoverEnd handover;
    std::map<std::string, std::string> failures;
    std::string text;  // "" for none
    // How often the started program must be ended: once when the wait times out, because it may
    // still be running, and not at all when it has already ended by itself.
    int ended;
  };
  const std::vector<Case> cases = {
      {"it exits at once", {Kind::ended, "exit code 0"}, {}, "new program ended before it was ready (exit code 0)", 0},
      {"it crashes", {Kind::ended, "signal 11"}, {}, "new program ended before it was ready (signal 11)", 0},
      {"it never tells", {Kind::timed_out, ""}, {}, "new program was not ready within 60 s", 1},
      {"the way back is blocked",
       {Kind::ended, "exit code 1"},
       {{"rename marevo.old marevo", "Gone"}},
       "new program ended before it was ready (exit code 1); rollback: Gone",
       0},
  };
  for (const Case& c : cases) {
    for (bool manual : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (manual ? ", manual" : ", automatic"));
      Program p;
      p.handover = c.handover;
      p.failures = c.failures;
      const Outcome o = install(p, task(manual));
      EXPECT_EQ(o.log, std::vector<std::string>{"install failed: " + c.text});
      EXPECT_EQ(o.errors, std::vector<std::string>{"Marevo: update install: " + c.text});
      EXPECT_EQ(o.reports,
                manual ? std::vector<std::string>{"The update could not be completed."} : std::vector<std::string>{});
      EXPECT_EQ(o.exits, 0);
      EXPECT_EQ(p.ended, c.ended);
      EXPECT_FALSE(o.in_progress);
      // In the blocked case the new file is moved back to ".update" first and then the rename of
      // ".old" is refused, so the program's name is left empty and only the ".old" copy can be
      // checked.
      if (c.failures.empty()) {
        EXPECT_EQ(p.file(""), kOld);
        EXPECT_EQ(fs::status(p.exe).permissions(), fs::perms(0751));
        EXPECT_EQ(p.file(".old"), std::nullopt);
        EXPECT_EQ(p.file(".update"), std::nullopt);
        const auto waited = std::find(p.calls.begin(), p.calls.end(), "wait 60 s");
        ASSERT_NE(waited, p.calls.end());
        EXPECT_EQ(std::vector<std::string>(waited + 1, p.calls.end()),
                  (std::vector<std::string>{"rename marevo marevo.update", "rename marevo.old marevo",
                                            "remove marevo.update"}));
      } else {
        // The old program is at least kept under ".old".
        EXPECT_EQ(p.file(".old"), kOld);
      }
    }
  }
  {
    SCOPED_TRACE("the old program is quitting meanwhile: the new one carries on");
    Program p;
    // A stopped wait is neither success nor failure: nothing is rolled back or logged, and no exit
    // is requested.
    p.handover = {Kind::stopped, ""};
    const Outcome o = install(p, task(true));
    EXPECT_TRUE(o.log.empty());
    EXPECT_EQ(o.exits, 0);
    EXPECT_FALSE(o.in_progress);
    EXPECT_EQ(p.file(""), kNew);
    EXPECT_EQ(p.file(".old"), kOld);
  }
}

// The text names the first failure, then the one met while undoing it. In "spawn, first undo" the
// new file cannot be moved off the program's name; ".old" must still hold the old program
// afterwards, so the second rename must not have been made.
TEST(UpdateInstall, ARollbackThatFailsTooIsNamedInTheText) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> failures;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"rename into place",
       {{"rename marevo.update marevo", "Busy"}, {"rename marevo.old marevo", "Gone"}},
       "Busy; rollback: Gone"},
      {"spawn, first undo",
       {{"spawn marevo", "Exec format error"}, {"rename marevo marevo.update", "Stuck"}},
       "Exec format error; rollback: Stuck"},
      {"spawn, second undo",
       {{"spawn marevo", "Exec format error"}, {"rename marevo.old marevo", "Gone"}},
       "Exec format error; rollback: Gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program p;
    p.failures = c.failures;
    const Outcome o = install(p, task(true));
    EXPECT_EQ(o.log, std::vector<std::string>{"install failed: " + c.text});
    // The old program is at least kept under ".old".
    EXPECT_EQ(p.file(".old"), kOld);
  }
}

TEST(UpdateInstall, NothingIsTouchedForAReturnedUserAnExpiredReleaseOrAFolderOthersMayWrite) {
  {
    SCOPED_TRACE("automatic, the user came back");
    Program p;
    // An idle time of 1000 stops an automatic install without any log or report. The same value in
    // the manual case below does not hold it back.
    const Outcome o = install(p, task(false), 1000);
    EXPECT_TRUE(o.log.empty());
    EXPECT_TRUE(o.reports.empty());
    EXPECT_TRUE(p.calls.empty());
    EXPECT_FALSE(o.in_progress);
    // The download is dropped: the next check finds the release again.
    EXPECT_EQ(p.file(".update"), std::nullopt);
  }
  {
    SCOPED_TRACE("manual, the user is typing: installed all the same");
    Program p;
    EXPECT_EQ(install(p, task(true), 1000).exits, 1);
  }
  // Each case varies one thing: the first expires a second before kNow in a private 0700 folder,
  // the others have 60 seconds left but a folder others may write. The sticky bit in 01777 does
  // not make the folder acceptable.
  struct Case {
    const char* name;
    std::int64_t expires_at;
    fs::perms folder;
    std::string text;
  };
  const Case cases[] = {
      {"expired on the queue", kNow - 1, fs::perms(0700), "staged update expired"},
      {"a folder the group may write", kNow + 60, fs::perms(0770), "update folder is not private"},
      {"a folder anyone may write", kNow + 60, fs::perms(01777), "update folder is not private"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program p;
    fs::permissions(p.folder.path(), c.folder);
    const Outcome o = install(p, task(true, c.expires_at));
    EXPECT_EQ(o.log, std::vector<std::string>{"install failed: " + c.text});
    EXPECT_EQ(o.reports, std::vector<std::string>{"The update could not be completed."});
    // The refusal must come before any wrapped call. The staged file still disappears, through the
    // deleter of its handle.
    EXPECT_TRUE(p.calls.empty());
    EXPECT_EQ(p.file(""), kOld);
    EXPECT_EQ(p.file(".update"), std::nullopt);
    fs::permissions(p.folder.path(), fs::perms(0700));
  }
}

// Only the file the download wrote and checked is installed: when its
// name holds nothing, or the task names another, nothing is renamed.
TEST(UpdateInstall, OnlyTheStagedFileOfTheDownloadIsInstalled) {
  struct Case {
    const char* name;
    bool removed_meanwhile;
    const char* task_names;  // file name the task holds; "": the staged one
  };
  const Case cases[] = {{"its file was deleted meanwhile", true, ""}, {"another file", false, "marevo.other"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program p;
    updater::InstallTask t = task(true);
    // Staged here rather than in install(), so that the file or its handle can be changed before
    // the installer looks at it.
    t.update.file = stage(p);
    if (c.removed_meanwhile) fs::remove(p.exe.string() + ".update");
    // Replacing the handle drops the one from stage(), whose deleter removes "marevo.update"; the
    // new handle has no deleter of its own.
    if (*c.task_names) t.update.file = updater::StagedFile(p.folder / c.task_names, {});
    const Outcome o = install(p, std::move(t));
    EXPECT_EQ(o.log, std::vector<std::string>{"install failed: staged update file is missing"});
    EXPECT_EQ(p.file(""), kOld);
    EXPECT_EQ(p.file(".update"), std::nullopt);
    EXPECT_EQ(p.spawned.size(), 0u);
    // Only renames are ruled out: a delete may still be recorded while the installer cleans up.
    EXPECT_TRUE(std::none_of(p.calls.begin(), p.calls.end(),
                             [](const std::string& call) { return call.starts_with("rename"); }));
  }
}

TEST(UpdateInstall, AWallpaperThatCannotBeLeftStillLetsTheProgramExit) {
  Program p;
  // The idle time repeats the default only to reach the last parameter. A wallpaper failure goes
  // to the error line, while the exit is still requested and the new program stays in place.
  const Outcome o = install(p, task(true), 300000, base::Status::failure("SetParent 失败: Access is denied."));
  EXPECT_EQ(o.errors, std::vector<std::string>{"Marevo: update shutdown: SetParent 失败: Access is denied."});
  EXPECT_TRUE(o.reports.empty());
  EXPECT_EQ(o.exits, 1);
  EXPECT_EQ(p.file(""), kNew);
  EXPECT_FALSE(o.in_progress);
}

TEST(UpdateLeftovers, TheOldFileThenTheStagedOneAreDeletedWithRetries) {
  // Attempts count deletes of ".old" only. Two refusals mean three attempts with two sleeps
  // between them; a file that is never free gets 20 attempts and 19 sleeps, as none follows the
  // last.
  struct Case {
    const char* name;
    int old_refusals;  // how many deletes of ".old" fail first
    int attempts;
    std::vector<std::chrono::milliseconds> sleeps;
    bool old_gone;
  };
  const std::vector<Case> cases = {
      {"at once", 0, 1, {}, true},
      {"held a moment longer", 2, 3, {500ms, 500ms}, true},
      {"never free: given up after 20", 100, 20, std::vector<std::chrono::milliseconds>(19, 500ms), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program p;
    test_support::write_bytes(p.exe.string() + ".old", kOld);
    test_support::write_bytes(p.exe.string() + ".update", kNew);
    platform::ProgramFiles files = p.files();
    int refusals = c.old_refusals;
    int attempts = 0;
    // Keeps the recording delete before it is replaced, since the new closure passes on to it
    // every call it does not refuse.
    auto remove = files.remove;
    files.remove = [&](const fs::path& path) {
      // The comma counts the attempt first, then tests the refusals left before lowering them:
      // starting from 2, the first two deletes fail and the third reaches the real call.
      if (path.extension() == ".old" && (++attempts, refusals-- > 0)) return base::Status::failure("Text file busy");
      return remove(path);
    };
    std::vector<std::chrono::milliseconds> sleeps;
    // Notes each pause instead of taking it, so the 19 pauses of 500 ms, 9.5 seconds in all, cost
    // the test no time.
    updater::remove_update_leftovers(p.exe, files, [&](std::chrono::milliseconds d) {
      sleeps.push_back(d);
      return false;
    });
    EXPECT_EQ(attempts, c.attempts);
    EXPECT_EQ(sleeps, c.sleeps);
    EXPECT_EQ(p.file(".old").has_value(), !c.old_gone);
    // Holds in the last case too: giving up on ".old" must not keep the staged file from being
    // deleted.
    EXPECT_EQ(p.file(".update"), std::nullopt);
    EXPECT_EQ(p.file(""), kOld);
  }
}

}  // namespace
