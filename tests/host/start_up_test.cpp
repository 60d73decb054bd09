// The pieces start-up registers and the core's shared helpers.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "base/hex.hpp"
#include "economy/brush_vault/ink_rules.hpp"
#include "economy/closed_vault/closed_vault.hpp"
#include "economy/typing_counter/typing_counter.hpp"
#include "shell/managed_state.hpp"

namespace {

TEST(HexLower, TwoLowerCaseDigitsPerByteHighFirst) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* text;
  };
  const Case cases[] = {
      {{}, ""},
      {{0x00}, "00"},
      {{0x0f, 0xa0, 0xff, 0x10}, "0fa0ff10"},
      {{0xde, 0xad, 0xbe, 0xef}, "deadbeef"},
  };
  // c_str-style literals are compared with the returned string, so the empty input has to give an
  // empty string, not a placeholder. In {0x0f, 0xa0, 0xff, 0x10} the first two bytes would read
  // "f" and "0a" if the leading zero were dropped or the digits swapped.
  for (const Case& c : cases) EXPECT_EQ(base::hex_lower(c.bytes), c.text);

  // Just the first and last bytes are set, so the result also fixes the byte order: walking the
  // array backwards would begin with 01 and end with ab.
  std::array<std::uint8_t, 16> sixteen{};
  sixteen[0] = 0xab;
  sixteen[15] = 0x01;
  EXPECT_EQ(base::hex_lower_16(sixteen), "ab000000000000000000000000000001");
  std::array<std::uint8_t, 32> thirty_two{};
  thirty_two.fill(0x5c);
  std::string expected;
  for (int i = 0; i < 32; ++i) expected += "5c";
  EXPECT_EQ(base::hex_lower_32(thirty_two), expected);
}

TEST(ClosedVaultRecord, FolderUnderTheRootOrTheStoredError) {
  // The root is passed in, not looked up here, and two folder levels are appended to it.
  auto with_root = closed_vault::make_closed_vault(std::filesystem::path("/data/local"), brush_vault::catalog_ink_id);
  ASSERT_TRUE(with_root->directory.ok());
  EXPECT_EQ(with_root->directory.value(), std::filesystem::path("/data/local/Marevo/closed-vault"));
  auto session = with_root->session.snapshot();
  EXPECT_FALSE(with_root->account.has_value());
  EXPECT_FALSE(session.last_revision.has_value());

  // A missing root does not stop the record from being made. The error is kept in place of the
  // path, so code that uses the folder must check ok() before it calls value().
  auto without = closed_vault::make_closed_vault(std::nullopt, brush_vault::catalog_ink_id);
  ASSERT_FALSE(without->directory.ok());
  EXPECT_EQ(without->directory.error(), "vault_directory_unavailable");
}

TEST(KeyCounterSlotRecord, StartsEmptyUnderItsNamedLock) {
  auto slot = typing_counter::make_key_counter_slot();
  EXPECT_EQ(slot->name(), "key counter");
  EXPECT_FALSE(slot->snapshot().has_value());
}

struct Probe {
  int value = 7;
};

TEST(ManagedStatesDeathTest, UnregisteredLookupAndSecondRegistrationEndTheProcess) {
  // The threadsafe style starts the test program afresh for each death check, which keeps threads
  // of the parent from disturbing the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        shell::ManagedStates states;
        states.get<Probe>();
      },
      "managed state read before it was registered");
  // The type is the key: the second Probe is a different object and is still refused.
  EXPECT_DEATH(
      {
        shell::ManagedStates states;
        states.manage(std::make_unique<Probe>());
        states.manage(std::make_unique<Probe>());
      },
      "managed state registered twice");
}

TEST(ManagedStates, LookupByTypeGivesTheRegisteredObject) {
  shell::ManagedStates states;
  Probe& registered = states.manage(std::make_unique<Probe>());
  // Comparing addresses proves that the lookup hands back the managed object itself and not a copy
  // with the same value.
  EXPECT_EQ(&states.get<Probe>(), &registered);
  EXPECT_EQ(states.get<Probe>().value, 7);
}

}  // namespace
