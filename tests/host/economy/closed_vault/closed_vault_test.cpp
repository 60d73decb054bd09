// The vault's managed record as start-up registers it.
#include "economy/closed_vault/closed_vault.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "economy/brush_vault/ink_rules.hpp"

namespace {

TEST(ClosedVaultRecord, FolderUnderTheRootOrTheStoredError) {
  // The factory hands back a vault in both cases; the record folder is the root plus
  // Marevo/closed-vault, so /data/local gives /data/local/Marevo/closed-vault.
  auto with_root = closed_vault::make_closed_vault(std::filesystem::path("/data/local"), brush_vault::catalog_ink_id);
  ASSERT_TRUE(with_root->directory.ok());
  EXPECT_EQ(with_root->directory.value(), std::filesystem::path("/data/local/Marevo/closed-vault"));
  auto session = with_root->session.snapshot();
  EXPECT_FALSE(with_root->account.has_value());
  EXPECT_FALSE(session.last_revision.has_value());

  // With no root the vault still exists, and its directory field carries the error for later
  // callers to read.
  auto without = closed_vault::make_closed_vault(std::nullopt, brush_vault::catalog_ink_id);
  ASSERT_FALSE(without->directory.ok());
  EXPECT_EQ(without->directory.error(), "vault_directory_unavailable");
}

}  // namespace
