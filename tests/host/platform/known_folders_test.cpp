/*
 * Sets environment variables and compares the folders the platform functions derive from them with
 * literal paths. The fixture clears a shared list of variables through a guard, so a test sees
 * just what it sets itself. Results go through one text helper, which lets a single comparison
 * cover both the path and a failure. The last test feeds the vault root into the closed vault and
 * checks where its data folder and its secret folder end up.
 */
#include "platform/known_folders.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "economy/brush_vault/ink_rules.hpp"
#include "economy/closed_vault/closed_vault.hpp"
#include "support/environment_guard.hpp"

namespace {

namespace fs = std::filesystem;

// A variable that the folder functions read but this list lacks would keep the developer's own
// value and change the expected paths. PrecedenceByTable clears the same list between its rows.
const std::vector<std::string> kVariables = {"LOCALAPPDATA",  "APPDATA",         "TEMP",   "TMP",
                                             "XDG_DATA_HOME", "XDG_CONFIG_HOME", "TMPDIR", "HOME"};

// Each test starts with every variable these folders read unset and gets
// the process's own values back afterwards.
class KnownFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& name : kVariables) environment_.unset(name);
  }
  void set(const char* name, const char* value) { environment_.set(name, value); }

  test_support::EnvironmentGuard environment_;
};

// A failure becomes text starting with "error: ", which equals none of the expected paths, so the
// comparison fails and prints the reason.
std::string text(const base::Result<fs::path>& r) { return r ? r.value().string() : "error: " + r.error(); }

TEST_F(KnownFolders, EmptyCountsAsUnset) {
  set("LOCALAPPDATA", "");
  EXPECT_EQ(platform::environment_variable("LOCALAPPDATA"), std::nullopt);
  set("LOCALAPPDATA", "/x");
  EXPECT_EQ(platform::environment_variable("LOCALAPPDATA"), "/x");
}

TEST_F(KnownFolders, PrecedenceByTable) {
  // The env pairs hold just what a row sets; a variable not named there stays unset. The three
  // strings are the expected folders.
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> env;
    std::string local, roaming, temp;
  };
  // In the second row TEMP is missing, so TMP gives /w/tmp ahead of TMPDIR, while the data and
  // config folders fall through to HOME. In the relative row TMPDIR is "tmp", which is ignored
  // just like the XDG values and leaves /tmp.
  const Case cases[] = {
      {"Windows variables first",
       {{"LOCALAPPDATA", "/w/local"},
        {"APPDATA", "/w/roaming"},
        {"TEMP", "/w/temp"},
        {"TMP", "/w/tmp"},
        {"XDG_DATA_HOME", "/x/data"},
        {"XDG_CONFIG_HOME", "/x/config"},
        {"TMPDIR", "/x/tmp"},
        {"HOME", "/h"}},
       "/w/local",
       "/w/roaming",
       "/w/temp"},
      {"TMP after TEMP",
       {{"TMP", "/w/tmp"}, {"TMPDIR", "/x/tmp"}, {"HOME", "/h"}},
       "/h/.local/share",
       "/h/.config",
       "/w/tmp"},
      {"XDG variables next",
       {{"XDG_DATA_HOME", "/x/data"}, {"XDG_CONFIG_HOME", "/x/config"}, {"TMPDIR", "/x/tmp"}, {"HOME", "/h"}},
       "/x/data",
       "/x/config",
       "/x/tmp"},
      {"empty counts as unset",
       {{"LOCALAPPDATA", ""}, {"APPDATA", ""}, {"TEMP", ""}, {"TMP", ""}, {"XDG_DATA_HOME", ""}, {"HOME", "/h"}},
       "/h/.local/share",
       "/h/.config",
       "/tmp"},
      {"relative XDG values are ignored",
       {{"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "./config"}, {"TMPDIR", "tmp"}, {"HOME", "/h"}},
       "/h/.local/share",
       "/h/.config",
       "/tmp"},
      {"nothing but HOME", {{"HOME", "/home/fish"}}, "/home/fish/.local/share", "/home/fish/.config", "/tmp"},
  };
  for (const auto& c : cases) {
    // SetUp runs once for the whole table, so without this a row would inherit the variables of
    // the row before it.
    for (const auto& name : kVariables) environment_.unset(name);
    for (const auto& [name, value] : c.env) set(name, value);
    EXPECT_EQ(text(platform::local_app_data_root()), c.local) << c.what;
    EXPECT_EQ(text(platform::roaming_app_data_root()), c.roaming) << c.what;
    EXPECT_EQ(text(platform::temp_dir()), c.temp) << c.what;
  }
}

// Without any variable the folders come from the account's home in the user
// database, but the vault, which reads the environment, has no folder.
TEST_F(KnownFolders, WithoutVariablesTheAccountHomeServesButNotTheVault) {
  const passwd* account = ::getpwuid(::getuid());
  ASSERT_NE(account, nullptr);
  // The path copies pw_dir at once, because getpwuid returns static storage that a later lookup
  // may overwrite.
  const fs::path home(account->pw_dir);
  EXPECT_EQ(text(platform::local_app_data_root()), (home / ".local/share").string());
  EXPECT_EQ(text(platform::roaming_app_data_root()), (home / ".config").string());
  EXPECT_EQ(text(platform::app_local_data_dir("com.marevo.app")), (home / ".local/share/com.marevo.app").string());
  EXPECT_EQ(platform::vault_env_root(), std::nullopt);
  EXPECT_EQ(text(platform::temp_dir()), "/tmp");
  // One variable is enough for its own folder.
  set("APPDATA", "/w/roaming");
  EXPECT_EQ(text(platform::app_roaming_data_dir("com.marevo.app")), "/w/roaming/com.marevo.app");
  EXPECT_EQ(text(platform::local_app_data_root()), (home / ".local/share").string());
}

// The two roots come from different kinds of variable here, so mixing up local and roaming would
// show in the result.
TEST_F(KnownFolders, AppFoldersAreTheRootJoinedWithTheIdentifier) {
  set("LOCALAPPDATA", "/w/local");
  set("XDG_CONFIG_HOME", "/x/config");
  EXPECT_EQ(text(platform::app_local_data_dir("com.marevo.app")), "/w/local/com.marevo.app");
  EXPECT_EQ(text(platform::app_roaming_data_dir("com.marevo.app")), "/x/config/com.marevo.app");
}

TEST_F(KnownFolders, VaultRootAndTheClosedVaultFolder) {
  set("HOME", "/h");
  EXPECT_EQ(platform::vault_env_root(), fs::path("/h/.local/share"));
  set("LOCALAPPDATA", "/w/local");
  // HOME is still set, so this also shows that LOCALAPPDATA wins over it.
  EXPECT_EQ(platform::vault_env_root(), fs::path("/w/local"));

  auto vault = closed_vault::make_closed_vault(platform::vault_env_root(), brush_vault::catalog_ink_id);
  ASSERT_TRUE(vault->directory.ok());
  EXPECT_EQ(vault->directory.value(), fs::path("/w/local/Marevo/closed-vault"));
  auto session = vault->session.snapshot();
  EXPECT_FALSE(vault->account.has_value());
  EXPECT_FALSE(session.last_revision.has_value());
  // The key that protects the vault's key lives outside the vault folder.
  ASSERT_TRUE(vault->secret_folder.ok());
  // APPDATA and XDG_CONFIG_HOME are unset, so the folder falls back to /h/.config although the
  // vault itself lies under /w/local.
  EXPECT_EQ(vault->secret_folder.value(), fs::path("/h/.config/Marevo/local-secret"));

  // Without a root a vault object still comes back; the failure sits in its directory result, so
  // callers must check that before using the path.
  auto closed = closed_vault::make_closed_vault(std::nullopt, brush_vault::catalog_ink_id);
  ASSERT_FALSE(closed->directory.ok());
  EXPECT_EQ(closed->directory.error(), "vault_directory_unavailable");
}

}  // namespace
