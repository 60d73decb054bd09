// The opening every vault operation starts with, and its save.
#include "economy/closed_vault/vault_opening.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/scratch_folder.hpp"
#include "support/vault_fixture.hpp"

namespace {

namespace fs = std::filesystem;

class VaultOpening : public ::testing::Test {
 protected:
  std::string open_error() {
    auto opened = closed_vault::open_closed_vault(*vault_);
    return opened ? "<opened>" : opened.error();
  }

  test_support::ScratchFolder scratch_{"marevo-vault-opening"};
  const fs::path& home_ = scratch_.path();
  std::unique_ptr<closed_vault::ClosedVault> vault_ = test_support::make_test_vault(home_ / "local", home_ / "secret");
};

TEST_F(VaultOpening, RefusesInTheOrderSealPathFile) {
  struct Case {
    const char* what;
    bool changed_catalog;
    bool no_folder;
    bool garbage_file;
    const char* error;
  };
  const Case cases[] = {
      {"everything wrong: the seal first", true, true, true, "Whitelist"},
      {"no folder before any file is read", false, true, true, "vault_directory_unavailable"},
      {"a file that is no vault", false, false, true, "Tampered"},
  };
  const closed_vault::CatalogTexts original = vault_->catalog;
  std::string changed_digests(original.digests);
  changed_digests[changed_digests.find('a')] = 'b';
  const auto folder = vault_->directory;
  fs::create_directories(folder.value());
  for (const Case& c : cases) {
    vault_->catalog = c.changed_catalog ? closed_vault::CatalogTexts{changed_digests, original.metadata} : original;
    vault_->directory =
        c.no_folder ? base::Result<fs::path>::failure(closed_vault::kVaultDirectoryUnavailable) : folder;
    if (c.garbage_file) std::ofstream(folder.value() / "offline.vault") << "not a vault";
    EXPECT_EQ(open_error(), c.error) << c.what;
  }
}

TEST_F(VaultOpening, AFreshVaultOpensOnTheDefaultInventoryAndSavesWhatChanged) {
  {
    auto opened = closed_vault::open_closed_vault(*vault_);
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_FALSE(opened->cache.offline.has_value());
    EXPECT_FALSE(opened->cache.snapshot.has_value());
    EXPECT_EQ(opened->inventory.revision, 0u);
    EXPECT_EQ(opened->path, vault_->directory.value() / "offline.vault");
    opened->inventory.brush_packs = 3;
    auto saved = closed_vault::save_opened_vault(opened.value());
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(saved->brush_packs, 3u);
    EXPECT_EQ(opened->session->last_revision, std::optional<std::uint64_t>(1));
  }
  // The lock went with the opening: a second one loads what was saved.
  auto again = closed_vault::open_closed_vault(*vault_);
  ASSERT_TRUE(again.ok()) << again.error();
  ASSERT_TRUE(again->cache.offline.has_value());
  EXPECT_EQ(again->inventory.brush_packs, 3u);
  EXPECT_EQ(again->inventory.revision, 1u);
}

}  // namespace
