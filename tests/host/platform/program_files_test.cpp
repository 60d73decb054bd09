/*
 * Exercises the file and process operations behind replacing a program, on real files and real
 * child processes in a scratch folder. A new file is created after a model, written and then
 * finished, which is when it gets its final permissions. A started program is watched through a
 * handle, whose wait ends with a ready sign, the child's end, a time limit or a stop flag. Small
 * shell scripts play the started programs.
 */
#include "platform/program_files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The span only points into the text, so the string must outlive its use.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A new file written whole: created, written, finished.
base::Status write_new(const platform::ProgramFiles& files, const fs::path& path, const std::string& text,
                       const fs::path& model) {
  // The steps must run in this order, and the first failure is returned; after a failed write the
  // file is not finished.
  base::Result<platform::NewFile> created = files.create_new(path, model);
  if (!created) return base::Status::failure(created.error());
  if (base::Status written = created->write(bytes_of(text)); !written) return written;
  return created->finish();
}

TEST(ProgramFiles, ANewFileIsNeverWrittenOverAnythingOrThroughALink) {
  test_support::ScratchFolder folder;
  const platform::ProgramFiles files = platform::system_program_files();
  const fs::path model = folder / "marevo";
  test_support::write_bytes(model, "old");
  // Adds the set-user-id bit to the model, to show below that it is not carried over.
  fs::permissions(model, fs::perms(04755));

  const fs::path fresh = folder / "marevo.update";
  {
    // Readable by this user alone until it is finished.
    base::Result<platform::NewFile> open = files.create_new(folder / "partial", model);
    ASSERT_TRUE(open.ok());
    ASSERT_TRUE(open->write(bytes_of("part")).ok());
    EXPECT_EQ(fs::status(folder / "partial").permissions(), fs::perms(0600));
  }
  // The handle went out of scope unfinished, and the bytes written so far are still there under
  // the name.
  EXPECT_EQ(test_support::read_bytes(folder / "partial"), "part");
  ASSERT_TRUE(write_new(files, fresh, "new bytes", model).ok());
  EXPECT_EQ(test_support::read_bytes(fresh), "new bytes");
  // The model's permission bits, without its set-id bit.
  EXPECT_EQ(fs::status(fresh).permissions(), fs::perms(0755));

  // The name is taken by the finished file, so creating it again fails and its bytes stay.
  EXPECT_FALSE(write_new(files, fresh, "again", model).ok());
  EXPECT_EQ(test_support::read_bytes(fresh), "new bytes");

  const fs::path target = folder / "target";
  test_support::write_bytes(target, "kept");
  const fs::path link = folder / "link";
  fs::create_symlink(target, link);
  EXPECT_FALSE(write_new(files, link, "through", model).ok());
  EXPECT_EQ(test_support::read_bytes(target), "kept");
  // Deleting the link leaves what it leads to.
  EXPECT_TRUE(files.exists(link));
  EXPECT_TRUE(files.remove(link).ok());
  EXPECT_FALSE(files.exists(link));
  EXPECT_TRUE(files.exists(target));
}

TEST(ProgramFiles, OnlyAFolderOfOursThatNobodyElseMayWriteIsPrivate) {
  test_support::ScratchFolder folder;
  const platform::ProgramFiles files = platform::system_program_files();
  struct Case {
    fs::perms perms;
    bool owned_by_someone_else;
    bool is_private;
  };
  // Write access for the group (0775) or for others (0757) is enough to refuse, and the sticky bit
  // of 01777 does not make up for it. The last row has good permissions but a foreign owner.
  const Case cases[] = {
      {fs::perms(0700), false, true},  {fs::perms(0755), false, true},   {fs::perms(0775), false, false},
      {fs::perms(0757), false, false}, {fs::perms(01777), false, false}, {fs::perms(0755), true, false},
  };
  for (const Case& c : cases) {
    // The trace shows the permissions in decimal: 0755 appears as 493.
    SCOPED_TRACE(static_cast<int>(c.perms));
    const fs::path sub = folder / "sub";
    fs::create_directory(sub);
    fs::permissions(sub, c.perms);
    if (c.owned_by_someone_else) {
      // Giving a folder away needs privileges; without them the test stops here.
      ASSERT_EQ(::chown(sub.c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)), 0);
    }
    const base::Status s = files.check_private_folder(sub);
    EXPECT_EQ(s.ok(), c.is_private);
    if (!s) {
      EXPECT_EQ(s.error(), platform::kFolderNotPrivate);
    }
    // The next row needs a fresh folder, with this user as its owner again.
    fs::remove(sub);
  }
  EXPECT_FALSE(files.check_private_folder(folder / "missing").ok());
}

TEST(ProgramFiles, AProgramThatCannotRunFailsItsStartAndAnotherStarts) {
  test_support::ScratchFolder folder;
  const platform::ProgramFiles files = platform::system_program_files();
  const auto missing = files.spawn(folder / "missing", {"--after-update"});
  ASSERT_FALSE(missing.ok());
  // The failed exec is reported by spawn itself, not later through a handle.
  EXPECT_NE(missing.error().find("No such file or directory"), std::string::npos) << missing.error();

  const fs::path not_a_program = folder / "not-a-program";
  test_support::write_bytes(not_a_program, "plain text\n");
  fs::permissions(not_a_program, fs::perms(0755));
  // The file is executable but has no interpreter line. A start that falls back to the shell, as
  // execvp does, would run it as a script.
  EXPECT_FALSE(files.spawn(not_a_program, {}).ok());

  // The child writes its arguments where the test can read them.
  const fs::path marker = folder / "ran";
  const fs::path script = folder / "program";
  test_support::write_bytes(script, "#!/bin/sh\necho \"$@\" > '" + marker.string() + "'\n");
  fs::permissions(script, fs::perms(0755));
  auto started = files.spawn(script, {"--after-update"});
  ASSERT_TRUE(started.ok()) << started.error();
  platform::StopFlag stop;
  // The script gives no ready sign, so its end is the outcome. Waiting for it also means the
  // marker is complete before it is read.
  EXPECT_EQ(started->wait_until_ready(std::chrono::seconds(30), stop).kind, platform::HandoverEnd::Kind::ended);
  EXPECT_EQ(test_support::read_bytes(marker), "--after-update\n");
}

// Each script plays a new program: its sign on descriptor 3 (named by the
// variable), its end, or neither until the wait runs out.
TEST(ProgramFiles, TheStartedProgramTellsItIsReadyOrHowItEnded) {
  using Kind = platform::HandoverEnd::Kind;
  // A limit of 30s is just a bound against hanging, since those outcomes come by themselves; the
  // 200ms rows are meant to run out.
  struct Case {
    const char* name;
    const char* script;
    std::chrono::milliseconds limit;
    bool stopped;
    Kind kind;
    const char* detail;
  };
  // In the second row the sign and the end may both be there when the wait looks, and the sign
  // must win. The descriptor row sends its sign only if the descriptor is absent in the child;
  // otherwise it exits silently and the row fails as ended.
  const Case cases[] = {
      {"ready, then runs on", "[ \"$MAREVO_UPDATE_READY_FD\" = 3 ] && printf 1 >&3\nexec sleep 30\n", 30s, false,
       Kind::ready, ""},
      {"ready just before its end", "printf 1 >&3\n", 30s, false, Kind::ready, ""},
      {"exits at once", "exit 3\n", 30s, false, Kind::ended, "exit code 3"},
      {"killed", "kill -9 $$\n", 30s, false, Kind::ended, "signal 9"},
      {"its other descriptors closed", "[ -e /proc/self/fd/{fd} ] || printf 1 >&3\nexit 0\n", 30s, false, Kind::ready,
       ""},
      {"closes the channel and runs on", "exec 3>&-\nexec sleep 30\n", 200ms, false, Kind::timed_out, ""},
      {"never tells", "exec sleep 30\n", 200ms, false, Kind::timed_out, ""},
      {"the starter is stopping", "exec sleep 30\n", 30s, true, Kind::stopped, ""},
  };
  test_support::ScratchFolder folder;
  const platform::ProgramFiles files = platform::system_program_files();
  // A descriptor the children must not see, above the shell's own (10 up).
  const int open_here = ::fcntl(STDERR_FILENO, F_DUPFD, 50);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path script = folder / "program";
    fs::remove(script);
    std::string text = std::string("#!/bin/sh\n") + c.script;
    // Only the descriptor row has this placeholder; its number is not known until the descriptor
    // is open.
    if (const std::size_t at = text.find("{fd}"); at != std::string::npos)
      text.replace(at, 4, std::to_string(open_here));
    test_support::write_bytes(script, text);
    fs::permissions(script, fs::perms(0755));
    auto started = files.spawn(script, {"--after-update"});
    ASSERT_TRUE(started.ok()) << started.error();
    platform::StopFlag stop;
    // Raised before the wait begins, so the wait has to notice a flag that is already up.
    if (c.stopped) stop.raise();
    const platform::HandoverEnd end = started->wait_until_ready(c.limit, stop);
    EXPECT_EQ(end.kind, c.kind);
    EXPECT_EQ(end.detail, c.detail);
    // Several scripts are still sleeping at this point, so the child is ended before the next row
    // replaces the script.
    started->end();
  }
  ::close(open_here);
  // The variable is meant for the child alone and must not be left in this process's environment.
  EXPECT_EQ(std::getenv(platform::kReadySignVariable), nullptr);
}

}  // namespace
