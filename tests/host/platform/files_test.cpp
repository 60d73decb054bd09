/*
 * Runs the platform's file calls against real entries made in scratch folders: bounded reads,
 * entry and folder tests, renames, atomic writes and the clearing or moving of leftovers. A
 * typical test builds its entries, makes a call, then compares both the answer and what is left on
 * disk, so a call that reports rightly but leaves debris or touches a link's target still fails.
 * Where a test goes through a table, SCOPED_TRACE names the failing row. The settings link rule is
 * the exception: it is given plain values and no entries are made for it. The program's data
 * folders are shared state, which a scope object sets for one row and then empties.
 */
#include "platform/files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_copy.hpp"
#include "support/file_size_limit.hpp"
#include "support/files.hpp"
#include "support/other_user.hpp"
#include "support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::read_bytes;
using test_support::temporary_files;
using test_support::write_bytes;

// The bytes this thread has taken through read(2) so far, as the kernel
// counts them: what a read took, told without a clock.
std::int64_t bytes_read_by_this_thread() {
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  std::int64_t value = 0;
  // The stream holds pairs of a name and a number; extraction by words leaves the colon on the
  // name, hence "rchar:" below.
  while (io >> key >> value)
    if (key == "rchar:") return value;
  // Zero stands for a count that could not be had; ByTable asserts that its first count is above
  // zero before it relies on differences.
  return 0;
}

// What a bounded read answers for each kind of thing at the path: never
// blocking, never more than the limit, a missing file told apart from one
// that exists but cannot be reached.
TEST(BoundedRead, ByTable) {
  test_support::ScratchFolder scratch{"marevo-read"};
  const fs::path& dir = scratch.path();
  std::string bytes(200000, '\0');
  // Seven is odd, so the pattern runs through all 256 byte values before it repeats. Zero bytes
  // are among them, so a read that stopped at a NUL would come back short.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  write_bytes(dir / "record", bytes);
  write_bytes(dir / "hundred", std::string(100, 'x'));
  write_bytes(dir / "empty", "");
  // Nobody opens the other end, so a plain blocking open for reading would hang the test here
  // rather than fail it.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_directories(dir / "folder");
  fs::create_symlink(dir / "record", dir / "link");
  fs::create_symlink(dir / "unmounted" / "record", dir / "dangling");
  // Used below as a folder in the middle of a path. The system reports ENOENT for it just as for a
  // missing folder, but the table expects a failure for the one and a plain "missing" for the
  // other.
  fs::create_symlink(dir / "unmounted", dir / "dangling-folder");
  {
    // A sparse file far over any limit: reading it whole would take long.
    std::ofstream(dir / "sparse", std::ios::binary);
    // Growing the file writes no data, so its size is 1073741824 bytes while making it costs next
    // to nothing.
    fs::resize_file(dir / "sparse", std::uintmax_t{1} << 30);
  }

  // A row has one of three outcomes: bytes set means the read succeeds with them, missing means it
  // succeeds with no value, and otherwise it fails with error_number and error.
  struct Case {
    const char* what;
    fs::path path;
    std::size_t limit;
    bool follow_links;
    std::optional<std::string> bytes;  // the answer when it reads
    bool missing;                      // none: nothing at the path
    int error_number;                  // else the failure's
    std::string error;
  };
  const std::string efbig = platform::system_error_text(EFBIG);
  // The limit is inclusive: the file of 100 bytes is read at limit 100 and refused at 99. An empty
  // file at limit 0 answers an empty string, which is not the same as the empty optional of a
  // missing file.
  const Case cases[] = {
      {"a whole file", dir / "record", bytes.size(), true, bytes, false, 0, ""},
      {"exactly the limit", dir / "hundred", 100, true, std::string(100, 'x'), false, 0, ""},
      {"an empty file", dir / "empty", 0, true, std::string(), false, 0, ""},
      {"one byte over", dir / "hundred", 99, true, std::nullopt, false, EFBIG, efbig},
      {"a sparse gigabyte", dir / "sparse", 64 * 1024, true, std::nullopt, false, EFBIG, efbig},
      {"nothing there", dir / "none", 10, true, std::nullopt, true, 0, ""},
      {"a missing folder", dir / "none" / "record", 10, true, std::nullopt, true, 0, ""},
      {"a FIFO", dir / "fifo", 10, true, std::nullopt, false, EINVAL, platform::kNotRegularFile},
      {"a character device", "/dev/zero", 10, true, std::nullopt, false, EINVAL, platform::kNotRegularFile},
      {"a folder", dir / "folder", 10, true, std::nullopt, false, EISDIR, platform::system_error_text(EISDIR)},
      {"a link followed", dir / "link", bytes.size(), true, bytes, false, 0, ""},
      {"a link refused", dir / "link", bytes.size(), false, std::nullopt, false, ELOOP,
       platform::system_error_text(ELOOP)},
      {"a dangling link", dir / "dangling", 10, true, std::nullopt, false, ENOENT, platform::kDanglingLink},
      {"a dangling link not followed", dir / "dangling", 10, false, std::nullopt, false, ELOOP,
       platform::system_error_text(ELOOP)},
      {"behind a dangling folder link", dir / "dangling-folder" / "record", 10, true, std::nullopt, false, ENOENT,
       platform::kDanglingLink},
  };
  // Looking at the count reads a few bytes itself (its digits vary).
  const std::int64_t first = bytes_read_by_this_thread();
  ASSERT_GT(first, 0) << "the kernel's count of bytes read";
  // Two calls back to back differ by what one call itself reads, so this is taken off every row's
  // measurement.
  const std::int64_t counting = bytes_read_by_this_thread() - first;
  // The count is printed in decimal, so its text grows as the number does: going from 999999 to
  // 1000000 makes the next look one byte dearer.
  constexpr std::int64_t kCountingSlack = 16;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Neither zero nor an errno, so a read that leaves the number unset fails in both branches
    // below.
    int error_number = -1;
    const std::int64_t before = bytes_read_by_this_thread();
    auto read =
        platform::read_file_limited(c.path, c.limit, {.follow_links = c.follow_links, .error_number = &error_number});
    // Only a read that answers bytes takes any: the sparse gigabyte, the
    // device and the FIFO are refused before a byte is read.
    const std::int64_t taken = bytes_read_by_this_thread() - before - counting;
    // For a refused row just the slack is allowed. The file of 100 bytes refused at limit 99 would
    // break this bound if it were read first and measured afterwards.
    EXPECT_LE(taken, static_cast<std::int64_t>(c.bytes ? c.bytes->size() : 0) + kCountingSlack) << "bytes read";
    // A missing file is a success without a value, so c.bytes, empty in that row, serves as the
    // expected answer there too.
    if (c.bytes || c.missing) {
      ASSERT_TRUE(read.ok()) << read.error();
      EXPECT_EQ(read.value(), c.bytes);
      EXPECT_EQ(error_number, 0);
    } else {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error(), c.error);
      EXPECT_EQ(error_number, c.error_number);
    }
  }
}

TEST(BoundedRead, TellsTheOwnerAndPermissionsOfWhatItRead) {
  test_support::ScratchFolder scratch{"marevo-read"};
  write_bytes(scratch / "key", "k");
  // Set outright, so that the expected mode does not hang on the umask of whoever runs the test.
  fs::permissions(scratch / "key", fs::perms::owner_read | fs::perms::group_read);
  platform::FileOwnership ownership;
  // The limit equals the file's one byte. The ownership comes back through the pointer, beside the
  // bytes.
  ASSERT_TRUE(platform::read_file_limited(scratch / "key", 1, {.ownership = &ownership}).ok());
  EXPECT_EQ(ownership.owner_id, ::geteuid());
  // Owner read is 0400 and group read 0040. Comparing the whole number also shows that no file
  // type bits, as st_mode carries them, are mixed in.
  EXPECT_EQ(ownership.permissions, 0440u);
}

// What the plain calls answer for each kind of thing at a path: a link is
// an entry of its own, and only the folder test follows it.
TEST(PlainFileCalls, EntryAndFolderTestsByKindOfPath) {
  test_support::ScratchFolder scratch{"marevo-plain"};
  const fs::path& dir = scratch.path();
  write_bytes(dir / "file", "x");
  fs::create_directory(dir / "folder");
  fs::create_directory_symlink(dir / "folder", dir / "link-to-folder");
  fs::create_symlink(dir / "file", dir / "link-to-file");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  // "yes", "no", or the error text.
  const auto answer = [](const base::Result<bool>& r) -> std::string { return r ? (*r ? "yes" : "no") : r.error(); };
  struct Case {
    const char* name;
    const char* entry;
    const char* folder;
  };
  // A path that leads nowhere is a plain "no", whether nothing is there or a link dangles.
  // Something of the wrong kind is an error instead: a file where a folder is asked for, or a file
  // used as a folder in "file/below".
  const Case cases[] = {
      {"missing", "no", "no"},
      {"file", "yes", "Not a directory"},
      {"folder", "yes", "yes"},
      {"link-to-folder", "yes", "yes"},
      {"link-to-file", "yes", "Not a directory"},
      {"dangling", "yes", "no"},
      {"file/below", "Not a directory", "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(answer(platform::entry_exists(dir / c.name)), c.entry);
    EXPECT_EQ(answer(platform::folder_exists(dir / c.name)), c.folder);
  }
}

TEST(PlainFileCalls, FoldersAndFilesAreMadeOwnerOnlyAndNeverThroughALink) {
  test_support::ScratchFolder scratch{"marevo-plain"};
  const fs::path& dir = scratch.path();
  const fs::perms owner_rw = fs::perms::owner_read | fs::perms::owner_write;

  ASSERT_TRUE(platform::create_private_folder(dir / "made").ok());
  EXPECT_EQ(fs::status(dir / "made").permissions() & fs::perms::mask, fs::perms::owner_all);
  // Making a folder that exists is a failure, so a caller can tell a folder it made from one it
  // found.
  const auto again = platform::create_private_folder(dir / "made");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "File exists");

  const fs::path marker = dir / "made" / "marker";
  ASSERT_TRUE(platform::write_file_in_place(marker, "a longer first text").ok());
  // The second text is shorter on purpose: without truncation the file would read "seconder first
  // text".
  ASSERT_TRUE(platform::write_file_in_place(marker, "second").ok());
  EXPECT_EQ(read_bytes(marker), "second");
  EXPECT_EQ(fs::status(marker).permissions() & fs::perms::mask, owner_rw);

  write_bytes(dir / "target", "kept");
  fs::create_symlink(dir / "target", dir / "made" / "linked");
  // The refusal must come before any truncation, since opening through the link would already
  // empty the target.
  const auto through = platform::write_file_in_place(dir / "made" / "linked", "lost");
  ASSERT_FALSE(through.ok());
  EXPECT_EQ(through.error(), "Too many levels of symbolic links");
  EXPECT_EQ(read_bytes(dir / "target"), "kept");

  // Removing the link leaves its target; removing what is gone is no error.
  ASSERT_TRUE(platform::remove_file(dir / "made" / "linked").ok());
  // symlink_status looks at the entry itself, so a link left behind would be seen whatever became
  // of its target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "made" / "linked")));
  EXPECT_EQ(read_bytes(dir / "target"), "kept");
  EXPECT_TRUE(platform::remove_file(dir / "made" / "linked").ok());
  // The folder still holds the marker; a call meant for files must refuse it rather than empty or
  // remove it.
  const auto folder = platform::remove_file(dir / "made");
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), "Is a directory");
}

TEST(PlainFileCalls, ARenameReplacesWhatIsThereAndTellsItsErrno) {
  test_support::ScratchFolder scratch{"marevo-plain"};
  const fs::path& dir = scratch.path();
  write_bytes(dir / "new", "new");
  write_bytes(dir / "old", "old");
  // A value that neither outcome produces, so the zero below proves that success writes the number
  // too.
  int error = -2;
  ASSERT_TRUE(platform::rename_replacing(dir / "new", dir / "old", &error).ok());
  EXPECT_EQ(error, 0);
  EXPECT_EQ(read_bytes(dir / "old"), "new");
  EXPECT_FALSE(fs::exists(dir / "new"));

  // The same call again: its source went with the first rename, so it fails, and the file at the
  // destination must survive that.
  const auto missing = platform::rename_replacing(dir / "new", dir / "old", &error);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(missing.error(), "No such file or directory");
  EXPECT_EQ(read_bytes(dir / "old"), "new");
}

// For the tests whose target is not itself a link, where the choice of policy does not decide the
// outcome.
constexpr platform::LinkPolicy kFollow = platform::LinkPolicy::follow_to_own_file;

class AtomicFile : public ::testing::Test {
 protected:
  test_support::ScratchFolder scratch_{"marevo-atomic"};
  // Refers into scratch_, so it must stay declared after it: members are initialised in order of
  // declaration.
  const fs::path& dir_ = scratch_.path();
};

// The names of the folder's entries, links and folders included.
std::set<std::string> entries(const fs::path& folder) {
  std::set<std::string> names;
  // The iterator does not descend and does report names that begin with a dot, so a forgotten
  // temporary file shows up when a test compares the whole set.
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST_F(AtomicFile, WritesWholeOwnerOnlyAndLeavesNothingBehind) {
  // Neither "a" nor "b" exists yet, so the write has to make the missing parent folders itself.
  const fs::path target = dir_ / "a" / "b" / "record.json";
  ASSERT_TRUE(platform::write_file_atomically(target, "first, longer than the second", kFollow).ok());
  EXPECT_EQ(read_bytes(target), "first, longer than the second");
  // The length is given because the text holds a NUL; built from the literal alone, the string
  // would end after "sec". It is also shorter than the first text, so remains of that would show.
  ASSERT_TRUE(platform::write_file_atomically(target, std::string("sec\0nd", 6), kFollow).ok());
  EXPECT_EQ(read_bytes(target), std::string("sec\0nd", 6));
  EXPECT_EQ(entries(target.parent_path()), std::set<std::string>{"record.json"});
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(AtomicFile, TemporaryNamesAreUnpredictable) {
  std::set<std::string> names;
  for (int i = 0; i < 50; ++i) {
    auto name = platform::temporary_name("record.json");
    ASSERT_TRUE(name.has_value());
    // The prefix is 13 characters, the part that varies 16 and ".tmp" 4, so a name for record.json
    // has 33.
    ASSERT_EQ(name->size(), std::string(".record.json.").size() + 16 + 4) << *name;
    EXPECT_TRUE(name->starts_with(".record.json.") && name->ends_with(".tmp")) << *name;
    names.insert(*name);
  }
  // A repeated name would collapse in the set and leave fewer than 50.
  EXPECT_EQ(names.size(), 50u);
}

// Links planted where a writer could be led astray: at the old predictable
// temporary names and at names of the temporary pattern. None is followed,
// none is removed, their targets stay as they were.
TEST_F(AtomicFile, NeverWritesThroughALinkAtATemporaryName) {
  fs::create_directories(dir_ / "data");
  write_bytes(dir_ / "outside", "not ours");
  // The writer runs in this same process, so names built from this id are the ones it would use if
  // it went by process id.
  const std::string pid = std::to_string(::getpid());
  const std::vector<std::string> planted = {".record.json." + pid + ".0.tmp", "record." + pid + ".tmp",
                                            ".record.json.0123456789abcdef.tmp"};
  for (const auto& name : planted) fs::create_symlink(dir_ / "outside", dir_ / "data" / name);
  // The first write creates the record and the others replace it; repeating draws many temporary
  // names, not just one.
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(platform::write_file_atomically(dir_ / "data" / "record.json", "ours", kFollow).ok());
  EXPECT_EQ(read_bytes(dir_ / "outside"), "not ours");
  EXPECT_EQ(read_bytes(dir_ / "data" / "record.json"), "ours");
  // The exact set checks two things at once: the three planted links are still there, and no
  // temporary file has joined them.
  std::set<std::string> expected(planted.begin(), planted.end());
  expected.insert("record.json");
  EXPECT_EQ(entries(dir_ / "data"), expected);
}

// Names the program's data folders for one test, and none after it.
struct DataFoldersNamed {
  explicit DataFoldersNamed(std::vector<fs::path> folders) { platform::set_program_data_folders(std::move(folders)); }
  // Runs on an early return from a failed ASSERT as well. It sets an empty list, not the earlier
  // one, so instances must not be nested.
  ~DataFoldersNamed() { platform::set_program_data_folders({}); }
};

// A link at the record's own name is kept as it is. Under the settings
// policy the regular file of ours it leads to, inside the program's data
// folders, is replaced (beside itself); anything else is refused, and so
// is every link under the policy of the shared files. Nothing is written
// where a refused link leads.
TEST_F(AtomicFile, ALinkAtTheTargetIsDealtWithByThePolicy) {
  using platform::LinkPolicy;
  // Each row builds what lies at elsewhere/record.json, which a link at data/record.json then
  // points to.
  struct Case {
    const char* what;
    std::function<void(const fs::path& elsewhere)> make;  // what the link leads to
    LinkPolicy links;
    std::string error;  // empty: the file it leads to is replaced
    // Giving a file to another user takes root's rights, so such a row is passed over for anyone
    // else.
    bool as_root_only = false;
    bool elsewhere_is_ours = true;  // the folder the link leads to is one of the program's
  };
  // Made by the test itself, so it belongs to the user running it. The contents must not be empty,
  // because empty old bytes mean "nothing to compare" further down.
  auto own_file = [](const fs::path& e) { write_bytes(e / "record.json", "old"); };
  const std::string loop = platform::system_error_text(ELOOP);
  const Case cases[] = {
      {"a file of ours", own_file, LinkPolicy::follow_to_own_file, ""},
      {"a file of ours out of our folders", own_file, LinkPolicy::follow_to_own_file, platform::kLinkOutOfDataFolders,
       false, false},
      {"a file out of our folders, through a second link",
       [](const fs::path& e) {
         // The first link leads into a folder of the program's and the second out of it, so the
         // rule has to judge where the chain ends, not its first step.
         fs::create_directories(e.parent_path() / "outside");
         write_bytes(e.parent_path() / "outside" / "record.json", "old");
         fs::create_symlink(e.parent_path() / "outside" / "record.json", e / "record.json");
       },
       LinkPolicy::follow_to_own_file, platform::kLinkOutOfDataFolders},
      {"a file out of our folders, by a climbing path",
       [](const fs::path& e) {
         // The link is relative and resolves from its own folder, to the sibling "outside".
         // Compared as text, elsewhere/../outside still begins with a permitted folder, so the
         // path must be resolved before it is judged.
         fs::create_directories(e.parent_path() / "outside");
         write_bytes(e.parent_path() / "outside" / "record.json", "old");
         fs::create_symlink(fs::path("..") / "outside" / "record.json", e / "record.json");
       },
       LinkPolicy::follow_to_own_file, platform::kLinkOutOfDataFolders},
      {"a file of ours, shared", own_file, LinkPolicy::never_follow, loop},
      {"a file of another user",
       [&](const fs::path& e) {
         // Written first and handed over afterwards, while the file is still the test's own.
         own_file(e);
         ASSERT_EQ(::lchown((e / "record.json").c_str(), test_support::kNobody, test_support::kNobody), 0);
       },
       LinkPolicy::follow_to_own_file, platform::kLinkToOthersFile, true},
      {"nothing", [](const fs::path&) {}, LinkPolicy::follow_to_own_file, platform::kDanglingLink},
      {"nothing, shared", [](const fs::path&) {}, LinkPolicy::never_follow, loop},
      {"a folder", [](const fs::path& e) { fs::create_directories(e / "record.json"); }, LinkPolicy::follow_to_own_file,
       platform::kNotRegularFile},
      {"a FIFO", [](const fs::path& e) { ASSERT_EQ(::mkfifo((e / "record.json").c_str(), 0600), 0); },
       LinkPolicy::follow_to_own_file, platform::kNotRegularFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.as_root_only && geteuid() != 0) continue;  // no other user's file to make
    // A fresh folder for each row, since the rows reuse the same names and would otherwise meet
    // each other's entries.
    test_support::ScratchFolder scratch{"marevo-link"};
    const fs::path data = scratch / "data";
    const fs::path elsewhere = scratch / "elsewhere";
    fs::create_directories(data);
    fs::create_directories(elsewhere);
    // The folder holding the link is on the list in every row, so a refusal for lying outside can
    // come just from where the link leads.
    std::vector<fs::path> ours{data};
    if (c.elsewhere_is_ours) ours.push_back(elsewhere);
    const DataFoldersNamed named(ours);
    c.make(elsewhere);
    fs::create_symlink(elsewhere / "record.json", data / "record.json");
    // Taken after the row's entry is made and before the write. Equal sets afterwards mean that no
    // temporary file stayed beside the target and that a dangling link's target was not created.
    const std::set<std::string> there = entries(elsewhere);
    // The kind is asked first because reading the FIFO would block. is_regular_file follows links,
    // so the file behind a second link is remembered too.
    const std::string old_bytes =
        fs::is_regular_file(elsewhere / "record.json") ? read_bytes(elsewhere / "record.json") : "";

    const base::Status written = platform::write_file_atomically(data / "record.json", "new", c.links);
    // Holds for success and refusal alike: a rename straight onto this path would have put a
    // regular file in place of the link.
    EXPECT_TRUE(fs::is_symlink(data / "record.json"));
    EXPECT_EQ(entries(data), std::set<std::string>{"record.json"});
    EXPECT_EQ(entries(elsewhere), there);
    if (c.error.empty()) {
      ASSERT_TRUE(written.ok()) << written.error();
      EXPECT_EQ(read_bytes(elsewhere / "record.json"), "new");
    } else {
      ASSERT_FALSE(written.ok());
      EXPECT_EQ(written.error(), c.error);
      if (!old_bytes.empty()) {
        EXPECT_EQ(read_bytes(elsewhere / "record.json"), old_bytes);
      }
    }
  }
}

// The settings files' rule on its own, for any user: run as root, every
// file is the user's own, and only the folders keep a system file out of
// reach.
TEST(SettingsLinkRule, FollowsOnlyToARegularFileOfTheUsersOwnInsideTheFolders) {
  using Kind = platform::LinkedFile::Kind;
  // No entries are made at these paths: the kind, path and owner are handed over as values, so the
  // result does not depend on who runs the test.
  const std::vector<fs::path> folders{"/home/u/.local/share/app.marevo", "/home/u/.config/Marevo"};
  struct Case {
    const char* what;
    platform::LinkedFile target;
    unsigned user;
    std::string error;  // empty: followed
  };
  // Being inside goes by whole path parts: "Marevo-old" starts with the same text as "Marevo" yet
  // is outside, and the folder is not inside itself. Owner and place must both fit, as the rows
  // for user 0 show.
  const Case cases[] = {
      {"a file of ours in a folder of ours", {Kind::regular, "/home/u/.config/Marevo/language.json", 1000}, 1000, ""},
      {"deeper in it", {Kind::regular, "/home/u/.local/share/app.marevo/kept/a.json", 1000}, 1000, ""},
      {"a file of ours elsewhere",
       {Kind::regular, "/home/u/settings/language.json", 1000},
       1000,
       platform::kLinkOutOfDataFolders},
      {"a folder whose name starts like ours",
       {Kind::regular, "/home/u/.config/Marevo-old/language.json", 1000},
       1000,
       platform::kLinkOutOfDataFolders},
      {"the folder itself", {Kind::regular, "/home/u/.config/Marevo", 1000}, 1000, platform::kLinkOutOfDataFolders},
      {"another user's file in our folder",
       {Kind::regular, "/home/u/.config/Marevo/language.json", 0},
       1000,
       platform::kLinkToOthersFile},
      {"as root, a copy of the password file",
       {Kind::regular, "/root/passwd-copy", 0},
       0,
       platform::kLinkOutOfDataFolders},
      {"as root, a system file", {Kind::regular, "/etc/passwd", 0}, 0, platform::kLinkOutOfDataFolders},
      {"as root, a file of root's in our folder", {Kind::regular, "/home/u/.config/Marevo/language.json", 0}, 0, ""},
      {"nothing", {Kind::missing, "", 0}, 1000, platform::kDanglingLink},
      {"a folder", {Kind::other, "/home/u/.config/Marevo/kept", 1000}, 1000, platform::kNotRegularFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const base::Status allowed = platform::settings_link_allowed(c.target, c.user, folders);
    EXPECT_EQ(allowed.ok() ? std::string() : allowed.error(), c.error);
  }
  // Kind, owner and path would all pass with the folders above, so the refusal comes from the
  // empty list alone.
  EXPECT_EQ(platform::settings_link_allowed({Kind::regular, "/home/u/.config/Marevo/a.json", 1000}, 1000, {}).error(),
            platform::kLinkOutOfDataFolders)
      << "no folder named: no link is followed";
}

TEST_F(AtomicFile, FailuresLeaveNoTemporaryFile) {
  // The target is a folder with something in it, so no file can be renamed over it.
  fs::create_directories(dir_ / "target" / "inside");
  auto into_folder = platform::write_file_atomically(dir_ / "target", "x", kFollow);
  ASSERT_FALSE(into_folder.ok());
  EXPECT_FALSE(into_folder.error().empty());
  EXPECT_TRUE(temporary_files(dir_).empty());

  write_bytes(dir_ / "plain", "file");
  // A plain file stands where the parent folder would have to be, so the write cannot get as far
  // as its target.
  EXPECT_FALSE(platform::write_file_atomically(dir_ / "plain" / "child", "x", kFollow).ok());
  // Joining an empty name leaves a path that ends in a separator, whose filename is empty.
  EXPECT_FALSE(platform::write_file_atomically(dir_ / "", "x", kFollow).ok()) << "no file name";
  EXPECT_TRUE(temporary_files(dir_).empty());

  // A write that fails half-way (the file size limit) removes its file.
  test_support::FileSizeLimit limit(4);
  auto cut_short = platform::write_file_atomically(dir_ / "record", "longer than four bytes", kFollow);
  ASSERT_FALSE(cut_short.ok());
  EXPECT_EQ(cut_short.error(), platform::system_error_text(EFBIG));
  // Neither a temporary file nor a cut-off "record" may be left, just what the setup made.
  EXPECT_EQ(entries(dir_), (std::set<std::string>{"plain", "target"}));
}

TEST_F(AtomicFile, StaleTemporaryFilesOfOurOwnNamesGoAtStart) {
  fs::create_directories(dir_ / "elsewhere");
  write_bytes(dir_ / "elsewhere" / "target", "not ours");
  // The one name that should go: a listed target, 16 lowercase hex digits, a regular file and an
  // hour old. Each name kept below misses one of these conditions.
  const std::string ours = ".record.json.0123456789abcdef.tmp";
  const std::string young = ".record.json.fedcba9876543210.tmp";
  const std::vector<std::string> kept = {
      young,                                // a writer may still be at work
      ".other.json.0123456789abcdef.tmp",   // not a record of this folder
      ".record.json.0123456789ABCDEF.tmp",  // not our pattern
      ".record.json.0123456789abcde.tmp",   // not our pattern
      "record.json.0123456789abcdef.tmp",   // not our pattern
      ".record.json.00000000000000aa.tmp",  // a link, never followed nor removed
      ".record.json.00000000000000bb.tmp",  // a folder
  };
  // kept[5] and kept[6] are left out because they are made as a link and a folder below.
  for (const auto& name : {ours, young, kept[1], kept[2], kept[3], kept[4]}) write_bytes(dir_ / name, "x");
  fs::create_symlink(dir_ / "elsewhere" / "target", dir_ / kept[5]);
  fs::create_directories(dir_ / kept[6]);
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  // The young file is left out, so its age is all that protects it. The link is left out too,
  // because last_write_time would follow it and age the target instead.
  for (const auto& name : {ours, kept[1], kept[2], kept[3], kept[4], kept[6]}) fs::last_write_time(dir_ / name, old);
  // The access time is left alone and the modification time set 3600 seconds back. With
  // AT_SYMLINK_NOFOLLOW this ages the link itself, so its kind, not its youth, has to save it.
  const timespec old_times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir_ / kept[5]).c_str(), old_times, AT_SYMLINK_NOFOLLOW), 0);

  const std::string_view targets[] = {"record.json", "key"};
  // The answer is the number of files removed. "key" has no leftovers here and adds nothing, and
  // other.json is not among the targets.
  EXPECT_EQ(platform::remove_stale_temporary_files(dir_, targets), 1);
  std::set<std::string> expected(kept.begin(), kept.end());
  expected.insert("elsewhere");
  EXPECT_EQ(entries(dir_), expected);
  EXPECT_EQ(read_bytes(dir_ / "elsewhere" / "target"), "not ours");
  // A folder that does not exist counts as having nothing to remove.
  EXPECT_EQ(platform::remove_stale_temporary_files(dir_ / "none", targets), 0);
}

TEST_F(AtomicFile, UnreadableFilesAreMovedAsideNeverOverEachOther) {
  const fs::path file = dir_ / "prefs.json";
  // The first copy gets the bare suffix and the following ones the numbers 2 to 9, so there is
  // room for nine. Distinct contents would give away a copy that was overwritten.
  for (int i = 1; i <= 9; ++i) {
    SCOPED_TRACE(i);
    write_bytes(file, "copy " + std::to_string(i));
    auto aside = platform::move_aside_unreadable(file);
    ASSERT_TRUE(aside.ok()) << aside.error();
    EXPECT_EQ(*aside, i == 1 ? dir_ / "prefs.json.unreadable" : dir_ / ("prefs.json.unreadable." + std::to_string(i)));
    EXPECT_EQ(read_bytes(*aside), "copy " + std::to_string(i));
    EXPECT_FALSE(fs::exists(file));
  }
  write_bytes(file, "copy 10");
  // With all nine names taken, the call gives up and leaves the file where it is, rather than drop
  // an older copy.
  auto full = platform::move_aside_unreadable(file);
  ASSERT_FALSE(full.ok());
  EXPECT_EQ(full.error(), platform::system_error_text(EEXIST));
  EXPECT_EQ(read_bytes(file), "copy 10");
  EXPECT_EQ(read_bytes(dir_ / "prefs.json.unreadable"), "copy 1");

  // A link is moved as the link, its target untouched.
  fs::create_symlink(dir_ / "unmounted", dir_ / "vault");
  ASSERT_TRUE(platform::move_aside_unreadable(dir_ / "vault").ok());
  // is_symlink does not follow the link, which matters because its target does not exist.
  EXPECT_TRUE(fs::is_symlink(dir_ / "vault.unreadable"));
}

}  // namespace
