/*
 * Runs the migration on real files in a scratch folder and checks what is copied, skipped,
 * reported and left behind. The fixture makes the earlier folder, a test fills it, and migrate()
 * runs once and returns the text from standard error. tree() turns a folder into a map so that a
 * whole result is compared at once, while siblings() shows temporaries left beside the two
 * folders. To bring about a failure or a race at a chosen step, a test replaces the copy or rename
 * function in `calls`; the replacement stays in force until it is set again.
 */
#include "app/legacy_migration.hpp"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/file_copy.hpp"
#include "support/files.hpp"
#include "support/other_user.hpp"
#include "support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::read_bytes;
using test_support::write_bytes;

// Makes the missing parent folders first, so a test can name a deep path in one call.
void put_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  write_bytes(path, bytes);
}

// Every entry under `root`, relative, folders ending in "/", each file
// with its bytes; links as "-> target".
std::map<std::string, std::string> tree(const fs::path& root) {
  // A map sorts by name, so comparisons do not depend on the order in which the system lists a
  // folder.
  std::map<std::string, std::string> out;
  std::error_code ec;
  // A missing root gives the same empty map as an empty folder. A test that must tell the two
  // apart has to check for the folder itself.
  if (!fs::exists(fs::symlink_status(root, ec))) return out;
  // The iterator does not descend into linked folders by default, so nothing outside `root` gets
  // into the map.
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string name = fs::relative(it->path(), root).string();
    const fs::file_status status = it->symlink_status();
    if (fs::is_symlink(status))
      out[name] = "-> " + fs::read_symlink(it->path()).string();
    else if (fs::is_directory(status))
      out[name + "/"] = "";
    else if (fs::is_regular_file(status))
      out[name] = read_bytes(it->path());
    else
      out[name] = "(special)";
  }
  return out;
}

// Splits at line ends without adding an empty entry for a final one: "a\nb\n" gives "a" and "b",
// and an empty text gives no entries. Comparing with a list of one therefore means exactly one
// line was written.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    // When no line end is left, `end` is npos and the length is far too large; substr cuts it down
    // to the rest of the text.
    out.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// A chain of `levels` folders named `name` below `top`, each made from a
// handle on the one above, so it can go deeper than a path can name; a
// file "deep.txt" at the bottom.
void make_chain(const fs::path& top, const std::string& name, int levels) {
  int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < levels; ++i) {
    // The name is looked up from the handle, so the system never sees a path longer than one name,
    // however deep the chain is.
    ASSERT_EQ(::mkdirat(fd, name.c_str(), 0700), 0);
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    ASSERT_GE(next, 0);
    // Only the handle on the current folder stays open, so even 200 levels do not use up the
    // process's handles.
    fd = next;
  }
  const int file = ::openat(fd, "deep.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::write(file, "x", 1), 1);
  ::close(file);
  ::close(fd);
}

// Removes what make_chain made, from the bottom up, by handles.
void remove_chain(const fs::path& top, const std::string& name) {
  int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int levels = 0;
  // Goes down until no child of that name opens; `fd` is then the bottom folder and `levels` its
  // depth. Where there is no chain at all the depth is 0 and no folder is removed.
  for (int next; (next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) >= 0; ++levels) {
    ::close(fd);
    fd = next;
  }
  ::unlinkat(fd, "deep.txt", 0);
  for (; levels > 0; --levels) {
    // A folder can be removed only by name from its parent and only when empty, so the parent is
    // opened through ".." before the handle on the child is closed.
    const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = up;
    ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
  }
  ::close(fd);
}

// One data root holding the earlier identity's folder and, once migrated,
// ours.
class LegacyMigration : public ::testing::Test {
 protected:
  test_support::ScratchFolder scratch{"marevo-migration"};
  // The paths below are built from one another, so these members must stay in this order.
  const fs::path root = scratch / "share";
  const fs::path current = root / "app.marevo.aquarium";
  const fs::path earlier = root / std::string(app::kLegacyIdentifier);
  // Starts out with the real system calls; a test overrides just the one it wants to interfere
  // with.
  app::MigrationCalls calls = app::system_migration_calls();

  LegacyMigration() { fs::create_directories(earlier); }

  // Runs the migration of `current`; answers what it wrote to standard
  // error.
  std::string migrate() {
    ::testing::internal::CaptureStderr();
    // Reads `calls` as it stands now, so replacements have to be in place before migrate() is
    // called.
    app::migrate_legacy_folder(current, calls);
    return ::testing::internal::GetCapturedStderr();
  }

  // The names beside the two folders: temporaries left behind show here.
  std::set<std::string> siblings() const {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(root)) out.insert(entry.path().filename().string());
    return out;
  }

  // The line for a migration given up as a whole, unlike the lines for single entries left out. It
  // has no line end because lines() strips it.
  std::string migration_line(const std::string& error) const {
    return "marevo: legacy identity migration skipped for " + current.string() + ": " + error;
  }
};

TEST_F(LegacyMigration, NothingHappensWhenOurFolderExistsOrThereIsNoEarlierOne) {
  // Gives the earlier folder something to copy, so an empty result shows that the migration held
  // back and not that there was nothing to do.
  put_file(earlier / "tank-prefs.json", "{}");
  fs::create_directories(current);
  EXPECT_EQ(migrate(), "");
  EXPECT_TRUE(tree(current).empty());

  // A link standing where our folder would be counts as our folder, even
  // one that leads nowhere.
  fs::remove(current);
  // An existence check that follows links would call this one missing, since its target does not
  // exist.
  fs::create_symlink(root / "nowhere", current);
  EXPECT_EQ(migrate(), "");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(current)));

  fs::remove(current);
  fs::remove_all(earlier);
  EXPECT_EQ(migrate(), "");
  // Without an earlier folder nothing is created, neither ours nor a temporary.
  EXPECT_EQ(siblings(), std::set<std::string>{});
}

TEST_F(LegacyMigration, CopiesEverythingButTheWebViewCachesAndLeavesTheMarker) {
  // The skipped folders sit at two depths: three of them in the profile and Crashpad directly
  // under M2WebView. "Local Storage" lies beside the caches and has to survive.
  const fs::path profile = earlier / "M2WebView" / "Default";
  put_file(profile / "Cache" / "Cache_Data" / "data_0", "cached");
  put_file(profile / "Code Cache" / "js" / "index", "compiled");
  put_file(profile / "GPUCache" / "data_1", "shaders");
  put_file(earlier / "M2WebView" / "Crashpad" / "settings.dat", "crash");
  put_file(profile / "Local Storage" / "leveldb" / "000003.log", "page storage");
  put_file(earlier / "tank-prefs.json", R"({"light_mode":"night"})");
  put_file(earlier / "language.json", R"("ja")");
  // Only folders are skipped, and only by their exact names.
  put_file(earlier / "Cache", "a file named like a cache");
  // Differs from a skipped name only in case, and the next one only by a suffix, so a looser match
  // would lose them.
  put_file(earlier / "cache" / "kept.txt", "a folder in lower case");
  put_file(earlier / "Cache.old" / "kept.txt", "a longer name");
  fs::create_directories(earlier / "empty");
  ::chmod((earlier / "language.json").c_str(), 0640);
  // Taken after the last change to the earlier folder, to prove further down that the migration
  // only reads it.
  const auto before = tree(earlier);

  EXPECT_EQ(migrate(), "");

  // The cache folders are missing altogether, not present but empty, whereas the folder that was
  // empty from the start is kept. The marker holds the earlier identifier as its whole content.
  const std::map<std::string, std::string> expected = {
      {"M2WebView/", ""},
      {"M2WebView/Default/", ""},
      {"M2WebView/Default/Local Storage/", ""},
      {"M2WebView/Default/Local Storage/leveldb/", ""},
      {"M2WebView/Default/Local Storage/leveldb/000003.log", "page storage"},
      {"tank-prefs.json", R"({"light_mode":"night"})"},
      {"language.json", R"("ja")"},
      {"Cache", "a file named like a cache"},
      {"cache/", ""},
      {"cache/kept.txt", "a folder in lower case"},
      {"Cache.old/", ""},
      {"Cache.old/kept.txt", "a longer name"},
      {"empty/", ""},
      {app::kMigrationMarkerName, std::string(app::kLegacyIdentifier)},
  };
  EXPECT_EQ(tree(current), expected);
  // The mode 0640 set above must arrive unchanged: read and write for the owner, read for the
  // group, nothing for others.
  EXPECT_EQ(fs::status(current / "language.json").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(tree(earlier), before) << "the earlier folder is left as it was";
  EXPECT_EQ(siblings(), (std::set<std::string>{current.filename().string(), earlier.filename().string()}));

  // Once ours exists, a later start copies nothing again.
  put_file(earlier / "new.json", "later");
  // The existing folder stops this run, so "new.json" does not arrive and `expected` still holds.
  EXPECT_EQ(migrate(), "");
  EXPECT_EQ(tree(current), expected);
}

TEST_F(LegacyMigration, NeverFollowsALink) {
  // Lies beside the data root and not in it, so its contents can reach the copy only through a
  // link.
  const fs::path outside = scratch / "outside";
  put_file(outside / "secret.txt", "not ours");
  put_file(earlier / "tank-prefs.json", "{}");
  fs::create_directory_symlink(outside, earlier / "linked-folder");
  fs::create_symlink(outside / "secret.txt", earlier / "linked-file.json");
  fs::create_symlink(scratch / "missing", earlier / "dangling");
  fs::create_directories(earlier / "M2WebView");
  // A link in place of a folder whose real counterpart is copied, so the check for links has to
  // hold below the top level as well.
  fs::create_directory_symlink(outside, earlier / "M2WebView" / "Local Storage");

  // Links are left out without a word, unlike the pipes and sockets in the next test, which get a
  // line each.
  EXPECT_EQ(migrate(), "");
  EXPECT_EQ(tree(current), (std::map<std::string, std::string>{
                               {"tank-prefs.json", "{}"},
                               {"M2WebView/", ""},
                               {app::kMigrationMarkerName, std::string(app::kLegacyIdentifier)},
                           }));
  // The link targets are untouched too: nothing was moved out of them or written through them.
  EXPECT_EQ(tree(outside), (std::map<std::string, std::string>{{"secret.txt", "not ours"}}));
}

TEST_F(LegacyMigration, SkipsWhatIsNotARegularFileWithALineEach) {
  put_file(earlier / "tank-prefs.json", "{}");
  // Opening a FIFO for reading waits for a writer that never comes.
  ASSERT_EQ(::mkfifo((earlier / "pipe").c_str(), 0600), 0);
  const fs::path socket_path = earlier / "sock";
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less, because strcpy also writes the terminating zero into the fixed-size array.
  ASSERT_LT(socket_path.string().size(), sizeof(address.sun_path));
  std::strcpy(address.sun_path, socket_path.c_str());
  // Binding is what creates the socket's entry in the folder; it stays there after the socket is
  // closed.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

  const std::string reported = migrate();
  ::close(sock);

  // Collected in a set because the order of the two lines follows the folder listing, which is not
  // fixed.
  std::set<std::string> got;
  for (const std::string& line : lines(reported)) got.insert(line);
  EXPECT_EQ(got, (std::set<std::string>{
                     "marevo: skipping locked/unreadable file during migration: " + (earlier / "pipe").string() +
                         " (not a regular file)",
                     "marevo: skipping locked/unreadable file during migration: " + socket_path.string() +
                         " (not a regular file)",
                 }));
  EXPECT_EQ(tree(current), (std::map<std::string, std::string>{
                               {"tank-prefs.json", "{}"},
                               {app::kMigrationMarkerName, std::string(app::kLegacyIdentifier)},
                           }));
}

TEST_F(LegacyMigration, AFileThatCannotBeReadIsLeftOutAndTheRestStillMoves) {
  struct Case {
    const char* what;
    int error_number;
  };
  // These two errors cost just the one file. AFailureLeavesNoFolderAndNoTemporaryBehind shows that
  // a read error or a full disk ends the whole migration.
  const Case cases[] = {{"access denied", EACCES}, {"operation not permitted", EPERM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous pass left our folder in place, and with it there the migration would do
    // nothing.
    fs::remove_all(current);
    put_file(earlier / "tank-prefs.json", "{}");
    put_file(earlier / "M2WebView" / "Default" / "Cookies", "held open");
    put_file(earlier / "M2WebView" / "Default" / "Preferences", "{}");
    const fs::path held = earlier / "M2WebView" / "Default" / "Cookies";
    // Set anew on each pass, because it refers to this pass's `held` and `c`. Every other file
    // goes through the real copy, so what arrives is a true result.
    calls.copy_file = [&](const fs::path& from, const fs::path& to, int* error_number) {
      if (from == held) {
        *error_number = c.error_number;
        return base::Status::failure(platform::system_error_text(c.error_number));
      }
      return platform::copy_regular_file(from, to, error_number);
    };

    EXPECT_EQ(lines(migrate()),
              std::vector<std::string>{"marevo: skipping locked/unreadable file during migration: " + held.string() +
                                       " (" + platform::system_error_text(c.error_number) + ")"});
    EXPECT_EQ(tree(current), (std::map<std::string, std::string>{
                                 {"tank-prefs.json", "{}"},
                                 {"M2WebView/", ""},
                                 {"M2WebView/Default/", ""},
                                 {"M2WebView/Default/Preferences", "{}"},
                                 {app::kMigrationMarkerName, std::string(app::kLegacyIdentifier)},
                             }));
  }
}

// A folder that cannot be read, for want of permission or because its
// path is past the system's limit, is left out with a line, as an
// unreadable file is, and everything else still moves.
TEST_F(LegacyMigration, AFolderThatCannotBeReadIsLeftOutAndTheRestStillMoves) {
  // With its separator each level adds 101 bytes to the path, so 45 levels make 4545, past Linux's
  // limit of 4096.
  const std::string long_name(100, 'n');
  struct Case {
    const char* what;
    std::function<void()> make;
    // Left empty where the depth at which the copy stops is not fixed by the test; then the
    // reported path need only begin with the earlier folder.
    fs::path skipped;  // the first folder left out
    std::string kind;  // as the line names it
    std::string error;
    // Root can read a folder of mode 0, so the row about permissions proves something only when it
    // runs as an ordinary user.
    bool as_other_user = false;
  };
  // The last row's path grows by just 2 bytes a level, 400 in all, so there it is the depth that
  // is refused and not the length of the path.
  const Case cases[] = {
      {"a folder without permission",
       [&] {
         put_file(earlier / "locked" / "inside.json", "{}");
         ::chmod((earlier / "locked").c_str(), 0);
       },
       earlier / "locked", "folder", platform::system_error_text(EACCES), true},
      // Past the limit even the kind of an entry cannot be learned.
      {"a tree deeper than a path can name", [&] { make_chain(earlier, long_name, 45); }, fs::path(),
       "locked/unreadable file", platform::system_error_text(ENAMETOOLONG)},
      {"hundreds of folders deep", [&] { make_chain(earlier, "d", 200); }, fs::path(), "folder", "nested too deeply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put_file(earlier / "tank-prefs.json", "{}");
    c.make();
    std::vector<std::string> reported;
    {
      if (c.as_other_user) test_support::give_to_other_user(scratch.path());
      // The files are given away before the switch, while the test still has the right to do so.
      // Leaving this block ends the switch, so the clean-up below runs as the original user.
      std::optional<test_support::AsOtherUser> other;
      if (c.as_other_user) other.emplace();
      reported = lines(migrate());
    }
    // One line for the whole branch that was left out, not one for each entry in it.
    ASSERT_EQ(reported.size(), 1u) << ::testing::PrintToString(reported);
    // The kind "folder" gives "skipping unreadable folder during migration", while the other kind
    // already contains the word "unreadable".
    const std::string prefix =
        "marevo: skipping " + std::string(c.kind == "folder" ? "unreadable " : "") + c.kind + " during migration: ";
    EXPECT_TRUE(reported[0].starts_with(prefix + (c.skipped.empty() ? earlier : c.skipped).string())) << reported[0];
    EXPECT_TRUE(reported[0].ends_with(" (" + c.error + ")")) << reported[0];
    EXPECT_EQ(read_bytes(current / "tank-prefs.json"), "{}");
    EXPECT_EQ(read_bytes(current / app::kMigrationMarkerName), std::string(app::kLegacyIdentifier));
    EXPECT_EQ(siblings(), (std::set<std::string>{current.filename().string(), earlier.filename().string()}));

    ::chmod((earlier / "locked").c_str(), 0700);
    // The copy may hold the upper part of a chain, so both folders are cleared. Where a name was
    // not used, remove_chain finds nothing to remove.
    for (const fs::path& top : {earlier, current}) {
      remove_chain(top, long_name);
      remove_chain(top, "d");
    }
    // Comes after the chains are gone, since those can be deeper than a path can name.
    fs::remove_all(current);
    fs::remove_all(earlier);
    // The constructor made this folder only once, and the next row needs it again.
    fs::create_directories(earlier);
  }
}

// A sparse file keeps its holes: a data folder's gigabyte of nothing costs
// neither the first start's time nor the disk.
TEST_F(LegacyMigration, ASparseFileIsCopiedWithItsHoles) {
  const fs::path file = earlier / "M2WebView" / "Default" / "IndexedDB" / "blob.bin";
  constexpr std::uintmax_t kSize = std::uintmax_t{256} << 20;
  put_file(file, "head");
  // Extends the file without writing to it, so everything after "head" becomes a hole.
  fs::resize_file(file, kSize);
  {
    // Opened for reading as well as writing, because opening for output alone would cut the file
    // to nothing.
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    // Puts data at 128 MiB and in the last 4 bytes, so holes lie both before and after the middle
    // piece and the file ends in data.
    out.seekp(kSize / 2);
    out << "middle";
    out.seekp(kSize - 4);
    out << "tail";
  }
  EXPECT_EQ(migrate(), "");
  const fs::path copy = current / "M2WebView" / "Default" / "IndexedDB" / "blob.bin";
  struct stat st {};
  ASSERT_EQ(::stat(copy.c_str(), &st), 0);
  EXPECT_EQ(static_cast<std::uintmax_t>(st.st_size), kSize);
  // st_blocks counts units of 512 bytes. The limit of 1 MiB out of 256 leaves room for whole
  // blocks around the three small pieces.
  EXPECT_LT(st.st_blocks * 512, 1 << 20) << "holes were written out";
  std::ifstream in(copy, std::ios::binary);
  auto bytes_at = [&](std::uintmax_t at, std::size_t n) {
    std::string out(n, '\0');
    in.seekg(static_cast<std::streamoff>(at));
    in.read(out.data(), static_cast<std::streamsize>(n));
    return out;
  };
  // The fifth byte is the first one of the hole and must read as zero. The explicit length keeps
  // that zero in the expected string.
  EXPECT_EQ(bytes_at(0, 5), std::string("head\0", 5));
  EXPECT_EQ(bytes_at(kSize / 2, 6), "middle");
  EXPECT_EQ(bytes_at(kSize - 4, 4), "tail");
}

TEST_F(LegacyMigration, AFailureLeavesNoFolderAndNoTemporaryBehind) {
  put_file(earlier / "tank-prefs.json", "{}");
  put_file(earlier / "M2WebView" / "Default" / "Preferences", "{}");
  struct Case {
    const char* what;
    // Failing on the second file means that one has already been copied, so there is a partly
    // filled temporary to clear away.
    int copy_error;    // on the second file, 0 for none
    int rename_error;  // 0 for none
    const char* error;
  };
  const Case cases[] = {
      {"a read error", EIO, 0, "Input/output error"},
      {"a full disk", ENOSPC, 0, "No space left on device"},
      {"a failed rename", 0, EXDEV, "Invalid cross-device link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int copies = 0;
    calls.copy_file = [&](const fs::path& from, const fs::path& to, int* error_number) {
      // The count goes up on every call, whether or not this row asks for a copy error.
      if (++copies == 2 && c.copy_error != 0) {
        *error_number = c.copy_error;
        return base::Status::failure(platform::system_error_text(c.copy_error));
      }
      return platform::copy_regular_file(from, to, error_number);
    };
    calls.rename_no_replace = [&](const fs::path& from, const fs::path& to, int* error_number) {
      if (c.rename_error == 0) return platform::rename_no_replace(from, to, error_number);
      *error_number = c.rename_error;
      return base::Status::failure(platform::system_error_text(c.rename_error));
    };
    EXPECT_EQ(lines(migrate()), std::vector<std::string>{migration_line(c.error)});
    // Only the earlier folder remains, so neither ours nor the temporary was left. This also lets
    // the next row start without any clean-up.
    EXPECT_EQ(siblings(), std::set<std::string>{earlier.filename().string()});
  }

  // An earlier "folder" that is a file cannot be listed.
  calls = app::system_migration_calls();
  fs::remove_all(earlier);
  put_file(earlier, "not a folder");
  // A top folder that cannot be listed ends the migration, whereas an unreadable folder inside it
  // is merely left out.
  EXPECT_EQ(lines(migrate()), std::vector<std::string>{migration_line("Not a directory")});
  EXPECT_EQ(siblings(), std::set<std::string>{earlier.filename().string()});
}

TEST_F(LegacyMigration, AFolderOfOursThatAppearsMeanwhileIsNeverReplaced) {
  // The two sides hold different values, "night" here and "day" in the folder that appears, so the
  // result shows which one was kept.
  put_file(earlier / "tank-prefs.json", R"({"light_mode":"night"})");
  put_file(earlier / "language.json", R"("ja")");
  const std::map<std::string, std::string> theirs = {{"tank-prefs.json", R"({"light_mode":"day"})"}};

  // It appears while the files are copied: the copy goes, silently.
  calls.copy_file = [&](const fs::path& from, const fs::path& to, int* error_number) {
    // The check makes the folder appear during the first copy only; the second file finds it
    // there.
    if (!fs::exists(current)) put_file(current / "tank-prefs.json", R"({"light_mode":"day"})");
    return platform::copy_regular_file(from, to, error_number);
  };
  EXPECT_EQ(migrate(), "");
  // The folder that appeared is not merged with either: "language.json" is absent although it was
  // there to copy.
  EXPECT_EQ(tree(current), theirs);
  EXPECT_EQ(siblings(), (std::set<std::string>{current.filename().string(), earlier.filename().string()}));

  // It appears, empty, between the last look and the rename: still kept,
  // and still silent.
  fs::remove_all(current);
  calls = app::system_migration_calls();
  calls.rename_no_replace = [&](const fs::path& from, const fs::path& to, int* error_number) {
    // Made inside the call itself, after every look the migration could have taken. A plain rename
    // would succeed here, because POSIX lets a folder replace an empty one.
    fs::create_directory(current);
    return platform::rename_no_replace(from, to, error_number);
  };
  EXPECT_EQ(migrate(), "");
  // Checked separately, since tree() gives an empty map for a missing folder as well.
  EXPECT_TRUE(fs::is_directory(current));
  EXPECT_TRUE(tree(current).empty());
  EXPECT_EQ(siblings(), (std::set<std::string>{current.filename().string(), earlier.filename().string()}));
}

// The copy is built in a folder beside ours whose name nobody can guess, so
// nobody can make it first; two runs never pick the same one.
TEST_F(LegacyMigration, TheTemporaryFolderHasAnUnguessableName) {
  put_file(earlier / "tank-prefs.json", "{}");
  std::vector<std::string> names;
  calls.rename_no_replace = [&](const fs::path& from, const fs::path& to, int* error_number) {
    // The source of the rename is the temporary folder. Its name is recorded here because it is
    // gone once the rename has succeeded.
    names.push_back(from.filename().string());
    return platform::rename_no_replace(from, to, error_number);
  };
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(migrate(), "");
    // Without this the second run would find our folder, stop at once and record no name.
    fs::remove_all(current);
  }
  ASSERT_EQ(names.size(), 2u);
  for (const std::string& name : names) {
    const std::string prefix = ".marevo-migrate-";
    ASSERT_TRUE(name.starts_with(prefix)) << name;
    const std::string random = name.substr(prefix.size());
    // 32 hexadecimal digits carry 128 bits.
    EXPECT_EQ(random.size(), 32u) << name;
    EXPECT_EQ(random.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
  }
  EXPECT_NE(names[0], names[1]);
}

}  // namespace
