// Start-up over hostile stored files: whatever stands in place of a stored
// file, set-up finishes promptly, writes nothing outside the data folders
// and loses none of the user's files, and the first change is still saved.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/setup.hpp"
#include "catlink/sync_folder.hpp"
#include "platform/files.hpp"
#include "support/files.hpp"
#include "support/other_user.hpp"
#include "support/scratch_folder.hpp"
#include "support/tank_fixture.hpp"
#include "support/vault_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using base::Json;

// What a folder holds: every entry by relative path, with its kind and, for
// a link its target, for a small file its bytes, for a large one its size.
std::map<std::string, std::string> inventory(const fs::path& folder) {
  std::map<std::string, std::string> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::path& p = it->path();
    const std::string name = fs::relative(p, folder).string();
    switch (fs::symlink_status(p).type()) {
      case fs::file_type::symlink:
        found[name] = "link to " + fs::read_symlink(p).string();
        break;
      case fs::file_type::directory:
        found[name] = "folder";
        break;
      case fs::file_type::fifo:
        found[name] = "fifo";
        break;
      case fs::file_type::regular: {
        struct stat st {};
        ::lstat(p.c_str(), &st);
        found[name] = st.st_size > 4096
                          ? "size " + std::to_string(st.st_size)
                          : "bytes " + test_support::read_bytes(p) + " mode " + std::to_string(st.st_mode & 0777);
        break;
      }
      default:
        found[name] = "other";
    }
  }
  return found;
}

struct StoredFile {
  const char* name;
  // Where it lives, from the LOCALAPPDATA of a harness.
  std::function<fs::path(const fs::path& local)> path;
  // Whether the first change of the tank writes over it.
  bool saved_on_change;
};

const fs::path kVault = fs::path("Marevo") / "closed-vault";

const StoredFile kStoredFiles[] = {
    {"tank-prefs.json", [](const fs::path& l) { return l / "test.marevo" / "tank-prefs.json"; }, true},
    {"language.json", [](const fs::path& l) { return l / "test.marevo" / "language.json"; }, false},
    {"offline.vault", [](const fs::path& l) { return l / kVault / "offline.vault"; }, false},
    {"key", [](const fs::path& l) { return l / kVault / "key"; }, false},
    {"user.key", [](const fs::path& l) { return l.parent_path() / "secret" / "user.key"; }, false},
};

struct Hostile {
  const char* what;
  // Puts it at `path`; `outside` is a folder outside the data folders.
  std::function<void(const fs::path& path, const fs::path& outside)> make;
  bool as_other_user = false;
};

const Hostile kHostile[] = {
    {"a FIFO", [](const fs::path& p, const fs::path&) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
    {"a folder",
     [](const fs::path& p, const fs::path&) {
       fs::create_directory(p);
       test_support::write_bytes(p / "inside", "keep");
     }},
    {"a dangling link",
     [](const fs::path& p, const fs::path& outside) { fs::create_symlink(outside / "unmounted" / "file", p); }},
    {"a sparse gigabyte",
     [](const fs::path& p, const fs::path&) {
       test_support::write_bytes(p, "\"ja\"");
       fs::resize_file(p, std::uintmax_t{1} << 30);
     }},
    {"corrupt contents", [](const fs::path& p, const fs::path&) { test_support::write_bytes(p, "{\"broken\": [1,"); }},
    {"mode 000 of another user",
     [](const fs::path& p, const fs::path&) {
       test_support::write_bytes(p, "\"ja\"");
       ::chmod(p.c_str(), 0);
     },
     true},
};

// Runs set-up and then one change of a persisted field, failing (and
// ending the run, so nothing waits for ever) when set-up takes 5 s.
void start_and_change(test_support::TankHarness& h) {
  auto setup = std::async(std::launch::async, [&] { return app::setup_app(*h.app); });
  if (setup.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "set-up did not finish within 5 s";
    std::_Exit(1);
  }
  const base::Status s = setup.get();
  ASSERT_TRUE(s.ok()) << s.error();
  auto changed = h.call("set_light_mode", {{"mode", "night"}});
  ASSERT_TRUE(changed.ok()) << changed.error();
}

TEST(StoredFilesAtStart, HostileFilesCostNothingAndAreKept) {
  for (const StoredFile& file : kStoredFiles) {
    for (const Hostile& hostile : kHostile) {
      SCOPED_TRACE(std::string(file.name) + ": " + hostile.what);
      test_support::ScratchFolder outside{"marevo-outside"};
      test_support::TankHarness h;
      const fs::path local = h.data_folder().parent_path();
      h.app->manage(test_support::make_test_vault(local, local.parent_path() / "secret"));
      const fs::path path = file.path(local);
      fs::create_directories(path.parent_path());
      // A vault file needs its key next to it to be more than a missing file.
      if (file.name == std::string("offline.vault")) test_support::write_bytes(path.parent_path() / "key", "k");
      hostile.make(path, outside.path());
      const fs::path home = local.parent_path();
      if (hostile.as_other_user) {
        test_support::give_to_other_user(home);
        // Root's, while the program runs as nobody.
        if (test_support::running_as_root()) {
          ASSERT_EQ(::lchown(path.c_str(), 0, 0), 0);
        }
      }
      const auto before = inventory(home);
      const std::string hostile_entry = before.at(fs::relative(path, home).string());

      ::testing::internal::CaptureStderr();
      {
        std::optional<test_support::AsOtherUser> other;
        if (hostile.as_other_user) other.emplace();
        start_and_change(h);
      }
      const std::string reported = ::testing::internal::GetCapturedStderr();

      EXPECT_TRUE(inventory(outside.path()).empty()) << "nothing written outside the data folders";
      const auto after = inventory(home);
      const std::string kept_at = fs::relative(path, home).string() + (file.saved_on_change ? ".unreadable" : "");
      ASSERT_EQ(after.count(kept_at), 1u) << reported;
      EXPECT_EQ(after.at(kept_at), hostile_entry);
      // Everything that was there is still there, as it was.
      for (const auto& [name, what] : before) {
        if (name == kept_at || (file.saved_on_change && name.starts_with(fs::relative(path, home).string()))) continue;
        EXPECT_EQ(after.count(name) ? after.at(name) : "gone", what) << name;
      }
      if (file.saved_on_change) {
        EXPECT_EQ(Json::parse(test_support::read_bytes(path))["light_mode"], "night");
        EXPECT_NE(reported.find("it was kept as " + (home / kept_at).string()), std::string::npos) << reported;
      }
      // A malformed language choice is no choice, said nowhere; every other
      // file that cannot be used is reported.
      if (hostile.what != std::string("corrupt contents") || file.name != std::string("language.json")) {
        EXPECT_FALSE(reported.empty()) << "the file that cannot be used is reported";
      }
      EXPECT_TRUE(test_support::temporary_files(home).empty());
    }
  }
}

// Links planted at the temporary names a writer might use, the old
// predictable ones and ones of the current pattern: every save still
// happens, no link is followed or removed, their targets stay as they were.
// Stale temporary files of our own are removed.
TEST(StoredFilesAtStart, LinksAtTemporaryNamesAreNeverFollowed) {
  test_support::ScratchFolder outside{"marevo-outside"};
  test_support::write_bytes(outside / "precious", "the user's own file");
  test_support::TankHarness h;
  const fs::path local = h.data_folder().parent_path();
  h.app->manage(test_support::make_test_vault(local, local.parent_path() / "secret"));
  const std::string pid = std::to_string(platform::current_process_id());
  std::vector<fs::path> planted;
  for (const StoredFile& file : kStoredFiles) {
    const fs::path path = file.path(local);
    fs::create_directories(path.parent_path());
    const std::string name = path.filename().string();
    for (const std::string& temp : {"." + name + "." + pid + ".0.tmp", "." + name + "." + pid + ".0.new",
                                    path.stem().string() + "." + pid + ".tmp", "." + name + ".0123456789abcdef.tmp"})
      planted.push_back(path.parent_path() / temp);
  }
  for (const auto& link : planted) fs::create_symlink(outside / "precious", link);
  const auto before = inventory(outside.path());
  // What a save killed mid-write an hour ago left behind goes at start.
  std::vector<fs::path> stale;
  for (const StoredFile& file : kStoredFiles) {
    if (file.name == std::string("language.json")) continue;  // never written
    const fs::path path = file.path(local);
    stale.push_back(path.parent_path() / ("." + path.filename().string() + ".00112233445566ff.tmp"));
    test_support::write_bytes(stale.back(), "half");
    fs::last_write_time(stale.back(), fs::file_time_type::clock::now() - std::chrono::hours(1));
  }

  start_and_change(h);
  for (const auto& file : stale) EXPECT_FALSE(fs::exists(file)) << file;
  EXPECT_EQ(inventory(outside.path()), before);
  for (const auto& link : planted) EXPECT_TRUE(fs::is_symlink(link)) << link;
  EXPECT_TRUE(fs::exists(local / kVault / "offline.vault")) << "the starter grant was saved";
  EXPECT_EQ(Json::parse(test_support::read_bytes(h.data_folder() / "tank-prefs.json"))["light_mode"], "night");
}

// The sync folder's too: what our saves of the wallet, the glass record and
// the away record left there when the program died goes at start; the cat
// application's files, young files and links stay.
TEST(StoredFilesAtStart, StaleTemporariesInTheSyncFolderGo) {
  test_support::TankHarness h;
  const fs::path local = h.data_folder().parent_path();
  h.app->manage(test_support::make_test_vault(local, local.parent_path() / "secret"));
  const fs::path sync = *catlink::sync_dir();
  fs::create_directories(sync);
  const std::vector<std::string> stale = {".wallet.json.00112233445566ff.tmp",
                                          ".fish-glass.4242.1700000000000.3.00112233445566ff.tmp",
                                          ".cat-away.json.00112233445566ff.tmp"};
  const std::vector<std::string> kept = {
      ".wallet.json.fedcba9876543210.tmp",          // young: a writer may be at work
      ".cat-window.json.00112233445566ff.tmp",      // the cat application's
      ".fish-glass.4242.x.3.00112233445566ff.tmp",  // not our pattern
      ".wallet.json.00000000000000aa.tmp",          // a link
  };
  const auto hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const std::string& name : stale) test_support::write_bytes(sync / name, "half");
  for (std::size_t i = 0; i + 1 < kept.size(); ++i) test_support::write_bytes(sync / kept[i], "half");
  fs::create_symlink(sync / "wallet.json", sync / kept.back());
  for (const std::string& name : stale) fs::last_write_time(sync / name, hour_ago);
  fs::last_write_time(sync / kept[1], hour_ago);
  fs::last_write_time(sync / kept[2], hour_ago);

  start_and_change(h);
  for (const std::string& name : stale) EXPECT_FALSE(fs::exists(sync / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(sync / name))) << name;
}

// The cloud credentials file is never read at start, but what its save left
// half-written goes there too; the file itself and young temporaries stay.
TEST(StoredFilesAtStart, StaleTemporariesOfTheCloudCredentialsGo) {
  test_support::TankHarness h;
  const fs::path local = h.data_folder().parent_path();
  h.app->manage(test_support::make_test_vault(local, local.parent_path() / "secret"));
  fs::create_directories(h.data_folder());
  const fs::path stale = h.data_folder() / ".cloud-credentials.00112233445566ff.tmp";
  const fs::path young = h.data_folder() / ".cloud-credentials.fedcba9876543210.tmp";
  const fs::path stored = h.data_folder() / "cloud-credentials";
  for (const fs::path& file : {stale, young, stored}) test_support::write_bytes(file, "sealed");
  fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(1));
  fs::last_write_time(stored, fs::file_time_type::clock::now() - std::chrono::hours(1));

  start_and_change(h);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(young));
  EXPECT_EQ(test_support::read_bytes(stored), "sealed");
}

}  // namespace
