// One link policy for every stored file, tried on every writer: a file of
// the folder shared with the cat application and the session's autostart
// entry are never written through a link; a settings file follows a link
// only to a regular file of the user running the program inside the
// program's own data folders (run as root, every file is the user's own,
// so the folders alone keep a system file out of reach). Whatever a
// writer refuses, the link and what it leads to stay as they were.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "catlink/fish_glass.hpp"
#include "catlink/sync_folder.hpp"
#include "catlink/wallet.hpp"
#include "cloud/credentials_file.hpp"
#include "desktop/autostart.hpp"
#include "desktop/desktop_calls.hpp"
#include "desktop/language.hpp"
#include "desktop/tank_prefs.hpp"
#include "economy/brush_vault/typing_credit.hpp"
#include "economy/closed_vault/closed_vault.hpp"
#include "platform/executable.hpp"
#include "platform/files.hpp"
#include "platform/random_bytes.hpp"
#include "support/files.hpp"
#include "support/other_user.hpp"
#include "support/scratch_folder.hpp"
#include "support/tank_fixture.hpp"
#include "support/vault_fixture.hpp"
#include "wallpaper/wallpaper_pref.hpp"

namespace {

namespace fs = std::filesystem;

// The tank's folders, a vault among them, and the program at a path of
// the test's choosing.
struct Bench : test_support::TankHarness {
  Bench() {
    app->manage(test_support::make_test_vault(local(), local().parent_path() / "secret"));
    platform::set_executable_path_for_tests(fs::path("/opt/first/marevo"));
  }
  ~Bench() override { platform::set_executable_path_for_tests(std::nullopt); }
  fs::path local() const { return data_folder().parent_path(); }
  fs::path sync() const { return *catlink::sync_dir(); }
  // A folder of the program's own, beside the one the files are in.
  fs::path kept() const { return app->roaming_data_dir().value() / "kept"; }
};

enum class Kind { shared, settings };

struct Writer {
  const char* name;
  Kind kind;
  std::function<fs::path(Bench&)> path;
  // Writes the file, a different record for each `turn`; answers the
  // writer's error text ("" for none), none for a writer that answers
  // nothing.
  std::function<std::optional<std::string>(Bench&, int turn)> write;
  // The preferences file keeps an unreadable file beside itself and
  // writes anew.
  bool moves_unreadable_aside = false;
  // The vault reads its file before each write, so what cannot be read
  // is refused by the reader, in its own words.
  bool reads_first = false;
};

std::optional<std::string> text_of(const base::Status& s) { return s ? std::string() : s.error(); }

const Writer kWriters[] = {
    {"fish-glass.json", Kind::shared, [](Bench& b) { return b.sync() / catlink::kFishGlassFile; },
     [](Bench& b, int turn) {
       catlink::Glass glass;
       glass.peck_seq = 7 + turn;
       return text_of(catlink::write_fish_glass(b.sync(), glass));
     }},
    {"wallet.json", Kind::shared, [](Bench& b) { return catlink::wallet_path(b.sync()); },
     [](Bench& b, int turn) { return text_of(catlink::credit_typing_copper(b.sync(), 5, 100 + turn)); }},
    {"Marevo.desktop", Kind::shared, [](Bench&) { return desktop::autostart_entry_path().value(); },
     [](Bench&, int turn) -> std::optional<std::string> {
       platform::set_executable_path_for_tests(fs::path(turn == 0 ? "/opt/first/marevo" : "/opt/second/marevo"));
       desktop::sync_autostart_registry(true);
       return std::nullopt;
     }},
    {"autostart.json", Kind::settings, [](Bench& b) { return desktop::autostart_file_path(*b.app).value(); },
     [](Bench& b, int turn) -> std::optional<std::string> {
       desktop::save_autostart_pref(*b.app, turn == 0);
       return std::nullopt;
     }},
    {"wallpaper-pref.json", Kind::settings, [](Bench& b) { return wallpaper::wallpaper_pref_path(*b.app).value(); },
     [](Bench& b, int turn) -> std::optional<std::string> {
       wallpaper::save_wallpaper_pref(*b.app, desktop::wallpaper_pref_format(), turn == 0);
       return std::nullopt;
     }},
    {"language.json", Kind::settings, [](Bench& b) { return b.data_folder() / desktop::kLanguageFileName; },
     [](Bench& b, int turn) -> std::optional<std::string> {
       auto set = desktop::set_language(*b.app, static_cast<std::uint8_t>(1 + turn), [](shell::App&, std::string) {});
       return set ? std::string() : set.error();
     }},
    {"tank-prefs.json", Kind::settings, [](Bench& b) { return b.data_folder() / desktop::kTankPrefsFileName; },
     [](Bench& b, int turn) {
       desktop::TankState state;
       state.light_mode = turn == 0 ? "night" : "sunset";
       return text_of(desktop::save_tank_prefs(b.data_folder(), state));
     },
     true},
    {"offline.vault", Kind::settings, [](Bench& b) { return b.local() / closed_vault::kVaultFolder / "offline.vault"; },
     [](Bench& b, int turn) -> std::optional<std::string> {
       auto credited = brush_vault::credit_typing_to_vault(b.app->state<closed_vault::ClosedVault>(), 10 + turn, 20000);
       return credited ? std::string() : credited.error();
     },
     false, true},
    // Its one failure text says nothing of the link: what it wrote, and
    // where, shows what it did.
    {"cloud-credentials", Kind::settings, [](Bench& b) { return b.data_folder() / cloud::kCredentialsFileName; },
     [](Bench& b, int turn) -> std::optional<std::string> {
       const cloud::CredentialsFile file{.path = b.data_folder() / cloud::kCredentialsFileName,
                                         .secret_folder = b.local() / "secret",
                                         .entropy = {},
                                         .random = platform::fill_random_bytes};
       (void)cloud::save_credentials(
           file, cloud::Credentials{"00010203-0405-4607-8809-0a0b0c0d0e0f", std::nullopt, std::nullopt, turn == 1});
       return std::nullopt;
     }},
};

struct LinkCase {
  const char* what;
  // Puts the link at `path`, leading into `there`.
  std::function<void(Bench&, const Writer&, const fs::path& path, const fs::path& there)> make;
  // What a settings file's writer answers; empty: it follows the link.
  std::string settings_error;
  bool unreadable = false;  // what the link leads to cannot be read
  bool as_root_only = false;
  // `there` is a folder of the program's own; else one beyond them.
  bool into_our_folder = false;
};

// The writer's own record, moved into `there` and linked back.
void link_to_own_record(Bench& b, const Writer& w, const fs::path& path, const fs::path& there) {
  ASSERT_EQ(w.write(b, 0).value_or(""), "");
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
  fs::rename(path, there / "record");
  fs::create_symlink(there / "record", path);
}

const LinkCase kLinkCases[] = {
    {"a link to a file of ours in another of our folders", link_to_own_record, "", false, false, true},
    // What a link planted to a copy of a system file is when run as root:
    // the copy is the user's own, and out of the program's folders.
    {"a link to a file of ours out of our folders", link_to_own_record, platform::kLinkOutOfDataFolders},
    {"a link to a file of another user",
     [](Bench& b, const Writer& w, const fs::path& path, const fs::path& outside) {
       link_to_own_record(b, w, path, outside);
       ASSERT_EQ(::lchown((outside / "record").c_str(), test_support::kNobody, test_support::kNobody), 0);
     },
     platform::kLinkToOthersFile, false, true},
    {"a link to nothing",
     [](Bench&, const Writer&, const fs::path& path, const fs::path& outside) {
       fs::create_directories(path.parent_path());
       fs::create_symlink(outside / "unmounted" / "record", path);
     },
     platform::kDanglingLink, true},
    {"a link to a folder",
     [](Bench&, const Writer&, const fs::path& path, const fs::path& outside) {
       fs::create_directories(outside / "folder");
       test_support::write_bytes(outside / "folder" / "inside", "keep");
       fs::create_directories(path.parent_path());
       fs::create_symlink(outside / "folder", path);
     },
     platform::kNotRegularFile, true},
};

// Every entry under `folder` with its kind and bytes.
std::map<std::string, std::string> inventory(const fs::path& folder) {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    found[name] = fs::is_symlink(entry.symlink_status())     ? "link to " + fs::read_symlink(entry.path()).string()
                  : fs::is_directory(entry.symlink_status()) ? "folder"
                                                             : "bytes " + test_support::read_bytes(entry.path());
  }
  return found;
}

TEST(StoredFileLinks, EveryWriterKeepsToThePolicyOfItsFile) {
  for (const Writer& writer : kWriters) {
    for (const LinkCase& link : kLinkCases) {
      SCOPED_TRACE(std::string(writer.name) + ", " + link.what);
      if (link.as_root_only && !test_support::running_as_root()) continue;  // no other user's file to make
      test_support::ScratchFolder outside{"marevo-outside"};
      Bench b;
      const fs::path there = link.into_our_folder ? b.kept() : outside.path();
      fs::create_directories(there);
      const fs::path path = writer.path(b);
      link.make(b, writer, path, there);
      const auto before = inventory(there);
      const fs::path link_target = fs::read_symlink(path);

      ::testing::internal::CaptureStderr();
      const std::optional<std::string> answer = writer.write(b, 1);
      const std::string reported = ::testing::internal::GetCapturedStderr();

      const bool follows = writer.kind == Kind::settings && link.settings_error.empty();
      const bool moved_aside = writer.moves_unreadable_aside && link.unreadable;
      // The link is where it was (or kept beside a file written anew), as it was.
      const fs::path kept_at = moved_aside ? fs::path(path.string() + ".unreadable") : path;
      ASSERT_TRUE(fs::is_symlink(kept_at)) << reported;
      EXPECT_EQ(fs::read_symlink(kept_at), link_target);
      if (moved_aside) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        EXPECT_EQ(answer.value_or(""), "");
      }
      if (follows) {
        EXPECT_EQ(answer.value_or(""), "");
        EXPECT_NE(inventory(there), before) << "the file the link leads to is the one replaced";
        EXPECT_EQ(inventory(there).size(), before.size()) << "and it is replaced beside itself";
      } else {
        EXPECT_EQ(inventory(there), before) << "nothing is written through the link";
        if (answer && !(link.unreadable && (moved_aside || writer.reads_first))) {
          const std::string expected =
              writer.kind == Kind::shared ? platform::system_error_text(ELOOP) : link.settings_error;
          EXPECT_NE(answer->find(expected), std::string::npos) << *answer;
        }
      }
      EXPECT_TRUE(test_support::temporary_files(b.local().parent_path()).empty());
    }
  }
}

}  // namespace
