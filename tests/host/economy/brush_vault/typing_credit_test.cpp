// Typed keys credited in a vault in a scratch folder, as the program's
// key-count writer does.
#include "economy/brush_vault/typing_credit.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "economy/closed_vault/utc_day.hpp"
#include "economy/closed_vault/vault_file.hpp"
#include "economy/closed_vault/vault_state_view.hpp"
#include "support/files.hpp"
#include "support/scratch_folder.hpp"
#include "support/vault_fixture.hpp"

namespace {

namespace fs = std::filesystem;

// A successful credit returns true and shows up in the next read of the vault; a file that cannot
// be read is refused and kept.
TEST(TypingCredit, CreditsTypingProgressAndLeavesAnUnreadableVaultAlone) {
  test_support::ScratchFolder home{"marevo-typing"};
  auto vault = test_support::make_test_vault(home.path(), home / "secret");
  // The day is read once and passed to each credit, so midnight passing during the test does not
  // change the outcome.
  const std::uint64_t today = closed_vault::utc_day().value();
  auto credited = brush_vault::credit_typing_to_vault(*vault, 13, today);
  ASSERT_TRUE(credited.ok()) << credited.error();
  EXPECT_TRUE(credited.value());
  auto view = closed_vault::read_vault_state(*vault);
  ASSERT_TRUE(view.ok()) << view.error();
  EXPECT_EQ(view->typing_progress, 13u);

  const auto path = closed_vault::vault_file_path(*vault).value();
  // The bytes are compared again after the refusal, because writing a fresh vault over the
  // unreadable one would destroy what could still be recovered.
  test_support::write_bytes(path, "garbled");
  auto refused = brush_vault::credit_typing_to_vault(*vault, 5, today);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), closed_vault::kTampered);
  EXPECT_EQ(test_support::read_bytes(path), "garbled");
}

// Having nothing to credit is a success holding false, which callers can tell apart from an error.
TEST(TypingCredit, NothingToCreditSavesNothing) {
  test_support::ScratchFolder home{"marevo-typing"};
  auto vault = test_support::make_test_vault(home.path(), home / "secret");
  const std::uint64_t today = closed_vault::utc_day().value();

  // A bound vault is the cloud's: not even read.
  vault->account = closed_vault::AccountBinding{"acct", {}};
  auto bound = brush_vault::credit_typing_to_vault(*vault, 13, today);
  ASSERT_TRUE(bound.ok()) << bound.error();
  EXPECT_FALSE(bound.value());
  // Not even the folder may be created for a bound vault.
  EXPECT_FALSE(fs::exists(vault->directory.value()));

  // The day's 5000 keys credited: a later credit that day writes nothing.
  vault->account.reset();
  // 6000 keys exceed the daily 5000, yet the call still returns true because part of them was
  // credited.
  ASSERT_TRUE(brush_vault::credit_typing_to_vault(*vault, 6000, today).value());
  const auto path = closed_vault::vault_file_path(*vault).value();
  const std::string saved = test_support::read_bytes(path);
  auto used_up = brush_vault::credit_typing_to_vault(*vault, 1, today);
  ASSERT_TRUE(used_up.ok()) << used_up.error();
  EXPECT_FALSE(used_up.value());
  // Equal bytes prove that no save took place, which an unchanged view alone would not show.
  EXPECT_EQ(test_support::read_bytes(path), saved);
}

}  // namespace
