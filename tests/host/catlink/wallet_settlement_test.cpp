// A payment and what it pays for, stopped at every point between the
// wallet's save and the vault's: the next start makes the pair whole once,
// on top of what the cat application wrote meanwhile.
#include "catlink/wallet_settlement.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "catlink/ink_draw.hpp"
#include "catlink/wallet.hpp"
#include "economy/closed_vault/vault_state_view.hpp"
#include "support/cat_at_the_wallet.hpp"
#include "support/files.hpp"
#include "support/scratch_folder.hpp"
#include "support/stopped_child.hpp"
#include "support/vault_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::stop_here;

// Passed as the time of the payment, so a draw does not depend on the real clock.
constexpr std::uint64_t kNow = 1'765'000'000'000;
// The same roll is used for each draw, so the outcome does not vary from run to run.
constexpr catlink::InkRoll kLowRoll{0, 12345};
// Pixels of ink counted as one granted draw by inks_granted.
constexpr std::uint64_t kBottle = 80000;

// Where a stop comes, counted in the calls of the pair's seams.
enum class StopAt {
  nowhere,
  wallet_rename,        // the n-th wallet rename, before it happens
  after_wallet_rename,  // the n-th wallet rename, just after it
  vault_save,           // the vault step, its revision noted, before its save
  after_vault_save,     // the vault step, once saved
};

// One planned interruption. The default stops nowhere.
struct Stop {
  StopAt at = StopAt::nowhere;
  // Counted from 1. When the vault refuses, the first rename is the payment and the second its
  // refund, so 2 aims at the refund.
  int rename = 1;
  bool vault_fails = false;  // the vault step refuses instead
};

// Wraps the real calls rather than replacing them: files and vault are truly written up to the
// moment of the stop, so the next start meets the same state on disk as after a real crash.
catlink::SettlementCalls stopping_calls(const Stop& stop) {
  catlink::SettlementCalls calls = catlink::system_settlement_calls();
  // Shared because a std::function copies what it captures: each copy of the calls must advance
  // the same count, or the n-th rename would be missed.
  auto renames = std::make_shared<int>(0);
  calls.wallet.rename = [stop, renames](const fs::path& from, const fs::path& to) {
    // The count goes up before the comparison, so the first call is number 1. It is worked out
    // once and serves both the stop before the rename and the one after.
    const bool this_one = ++*renames == stop.rename;
    if (this_one && stop.at == StopAt::wallet_rename) stop_here();
    const int e = std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    if (this_one && stop.at == StopAt::after_wallet_rename) stop_here();
    return e;
  };
  // The real call is taken out before the member is overwritten; otherwise the wrapper would end
  // up calling itself.
  const auto real_draw = calls.draw_ink;
  calls.draw_ink = [stop, real_draw](
                       closed_vault::ClosedVault& vault, std::uint8_t tier, std::uint32_t pick,
                       const closed_vault::BeforeVaultSave& before_save) -> base::Result<brush_vault::InkDraw> {
    // Refuses without touching the vault and without running before_save, so no revision is noted
    // and the caller must refund the payment.
    if (stop.vault_fails) return base::Result<brush_vault::InkDraw>::failure("Tampered");
    // The hook runs inside the real draw, just before its save. The note is written first and the
    // stop comes after it, which leaves a paid wallet and a noted revision but an unsaved vault.
    auto drawn = real_draw(vault, tier, pick, [&](std::uint64_t revision) {
      base::Status noted = before_save(revision);
      if (stop.at == StopAt::vault_save) stop_here();
      return noted;
    });
    // The real draw has returned by now, so the vault is on disk, but the caller has had no chance
    // to clear its note.
    if (stop.at == StopAt::after_vault_save) stop_here();
    return drawn;
  };
  const auto real_credit = calls.credit_keys;
  // The same two stopping points for typed keys. A `vault_fails` stop has no effect here.
  calls.credit_keys = [stop, real_credit](closed_vault::ClosedVault& vault, std::uint64_t keys, std::uint64_t day,
                                          const closed_vault::BeforeVaultSave& before_save) {
    auto credited = real_credit(vault, keys, day, [&](std::uint64_t revision) {
      base::Status noted = before_save(revision);
      if (stop.at == StopAt::vault_save) stop_here();
      return noted;
    });
    if (stop.at == StopAt::after_vault_save) stop_here();
    return credited;
  };
  return calls;
}

// The helpers read from disk on each call, so they show what a new process would find and nothing
// left in memory.
class WalletSettlement : public ::testing::Test {
 protected:
  fs::path sync() const { return scratch_ / "sync"; }
  catlink::WalletRecord wallet() const { return catlink::load_wallet(sync()).record; }
  // A fresh vault record, as the next start makes it.
  std::unique_ptr<closed_vault::ClosedVault> vault() const {
    // A new object over the same two folders each time; what it knows must come from the files.
    return test_support::make_test_vault(scratch_ / "local", scratch_ / "secret");
  }
  closed_vault::VaultStateView vault_state() const {
    auto view = closed_vault::read_vault_state(*vault());
    // A failed read is reported but does not end the test; the empty view returned then lets the
    // later comparisons run.
    EXPECT_TRUE(view) << view.error();
    return view ? view.value() : closed_vault::VaultStateView{};
  }
  // Adds up the pixels of all inks and divides as whole numbers: 80000 gives 1, and anything less
  // gives 0. It does not matter which ink was drawn.
  std::uint64_t inks_granted() const {
    const auto ink = vault_state().brush_ink;
    const double pixels =
        std::accumulate(ink.begin(), ink.end(), 0.0, [](double sum, const auto& entry) { return sum + entry.second; });
    return static_cast<std::uint64_t>(pixels) / kBottle;
  }
  std::vector<std::string> notes() const {
    std::vector<std::string> names;
    const fs::path folder = scratch_ / "local" / closed_vault::kVaultFolder;
    // Before the first vault write the folder may not exist, and iterating over it would throw.
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      // Matches the text anywhere in the name, so a note with something added before or after it
      // counts too.
      if (name.find("pending-") != std::string::npos) names.push_back(name);
    }
    return names;
  }
  // The cat application's own change while this program was down.
  void cat_writes() {
    // Loads the current record first and changes two fields, so whatever the stopped program left
    // in the wallet is kept. A settlement that restored an old copy of the file would lose these
    // changes.
    catlink::WalletRecord w = wallet();
    w.copper += 1000;
    w.cat_gold_tickets += 1;
    test_support::replace_file(catlink::wallet_path(sync()), catlink::wallet_json(w));
  }
  // Does the settling as a fresh start would and returns what it printed. An empty string means
  // there was nothing to settle.
  std::string next_start() {
    ::testing::internal::CaptureStderr();
    catlink::settle_pending_pairs(*vault(), sync(), catlink::system_settlement_calls());
    return ::testing::internal::GetCapturedStderr();
  }

  test_support::ScratchFolder scratch_{"marevo-wallet-settlement"};
};

// Whatever the moment of the stop, only two results are allowed: 5000 copper and no ink, or 4700
// copper and one ink.
TEST_F(WalletSettlement, AnInkDrawStoppedAnywhereIsPaidForOnceOrGivenBack) {
  struct Case {
    const char* what;
    Stop stop;
    std::uint64_t copper;  // after the next start, before the cat's 1000
    std::uint32_t starter_draws;
    std::uint64_t granted;
    const char* said;  // in the start's line
  };
  // The vault's save is the dividing line. Before it the payment is returned; after it the draw
  // stands, and 5000 - 300 leaves 4700 with one starter draw used. The last two rows stop around
  // the refund: before its rename the next start has to give the money back, after it the money is
  // already there and must not be added twice.
  const Case cases[] = {
      {"before the payment's rename", {StopAt::wallet_rename}, 5000, 0, 0, "nothing had been paid"},
      {"just after the payment's rename", {StopAt::after_wallet_rename}, 5000, 0, 0, "its payment was given back"},
      {"between the renames, the vault about to save", {StopAt::vault_save}, 5000, 0, 0, "its payment was given back"},
      {"after the vault's save", {StopAt::after_vault_save}, 4700, 1, 1, "it had been completed"},
      {"the vault refused, before the refund's rename",
       {StopAt::wallet_rename, 2, true},
       5000,
       0,
       0,
       "its payment was given back"},
      {"the vault refused, after the refund's rename",
       {StopAt::after_wallet_rename, 2, true},
       5000,
       0,
       0,
       "its payment had been given back"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Wallet, vault and notes all go, so each case starts with no draw made.
    fs::remove_all(scratch_.path());
    fs::create_directories(sync());
    // Carries a field that the draw does not concern, to show later that rewriting the wallet
    // keeps it.
    test_support::write_bytes(catlink::wallet_path(sync()), R"({"copper":5000,"royaltyDay":"cat's own"})");
    ASSERT_TRUE(catlink::load_wallet(sync()).file == catlink::WalletFile::record);

    // The stop ends a whole process, as a crash would, so it happens in a child. The child makes
    // its own vault, and the test then looks only at the files.
    const int status = test_support::run_in_child([&] {
      auto v = vault();
      (void)catlink::fish_ink_draw(*v, sync(), "silver", kLowRoll, kNow, stopping_calls(c.stop));
    });
    // Proves that the planned point was reached; a draw that simply finished would give another
    // status.
    ASSERT_EQ(status, test_support::kStoppedHere);
    ASSERT_EQ(notes().size(), 1u) << "the pair was noted";
    // Done between the stop and the restart, because settling has to adjust the wallet as it is
    // now and not put back an earlier one.
    cat_writes();

    const std::string said = next_start();
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    // The completed draw therefore ends at 5700 and the others at 6000.
    EXPECT_EQ(wallet().copper, c.copper + 1000);
    EXPECT_EQ(wallet().starter_fish_draws, c.starter_draws);
    EXPECT_EQ(wallet().cat_gold_tickets, 1u) << "the cat's change is kept";
    EXPECT_EQ(wallet().royalty_day, "cat's own");
    EXPECT_EQ(inks_granted(), c.granted);
    EXPECT_TRUE(notes().empty());

    // Settled once: another start changes nothing.
    const std::string again = next_start();
    // Silence shows that the note is gone for good, and the unchanged balance that no second
    // refund was made.
    EXPECT_EQ(again, "");
    EXPECT_EQ(wallet().copper, c.copper + 1000);
    EXPECT_EQ(inks_granted(), c.granted);
  }
}

// A ticket is a different kind of payment from copper, so giving it back has to restore the ticket
// and not add its worth in copper.
TEST_F(WalletSettlement, AStopBetweenTicketAndInkGivesTheTicketBack) {
  fs::create_directories(sync());
  test_support::write_bytes(catlink::wallet_path(sync()), R"({"copper":5000,"fishMysticTickets":2})");
  // Stops with the ticket already spent in the wallet and the vault not yet saved.
  ASSERT_EQ(test_support::run_in_child([&] {
              auto v = vault();
              (void)catlink::fish_ink_draw(*v, sync(), "mystic", kLowRoll, kNow, stopping_calls({StopAt::vault_save}));
            }),
            test_support::kStoppedHere);
  // Read before the restart: 2 - 1 = 1 shows the ticket had really been taken, so the later 2 is a
  // return and not an untouched count.
  EXPECT_EQ(wallet().fish_mystic_tickets, 1u);
  next_start();
  EXPECT_EQ(wallet().fish_mystic_tickets, 2u);
  EXPECT_EQ(wallet().copper, 5000u);
}

// Typing settles the other way from a draw: once the wallet has been paid, the vault's part is
// carried out rather than the payment undone.
TEST_F(WalletSettlement, TypingPaidIntoTheWalletReachesTheVaultOnce) {
  struct Case {
    const char* what;
    Stop stop;
    std::uint64_t copper;
    std::uint64_t progress;
  };
  // Before the rename neither side has anything, so both stay at 0. Stopped between the two, the
  // wallet holds 40 and the next start brings the vault to 40. Stopped after the save, the vault
  // already has its 40 and must not reach 80.
  const Case cases[] = {
      {"before the wallet's rename", {StopAt::wallet_rename}, 0, 0},
      {"between the renames", {StopAt::vault_save}, 40, 40},
      {"after the vault's save", {StopAt::after_vault_save}, 40, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(scratch_.path());
    fs::create_directories(sync());
    const int status = test_support::run_in_child([&] {
      auto v = vault();
      const catlink::SettlementCalls calls = stopping_calls(c.stop);
      // Filled by the payment and handed to the credit, which ties the two steps to one note. The
      // payment therefore has to come first.
      std::optional<catlink::SettlementPair> pair;
      (void)catlink::pay_typing_copper_noted(pair, *v, sync(), 40, kNow, calls);
      auto day = calls.utc_day();
      // Reached only when the day could be read, and only in the cases that do not stop inside the
      // payment.
      if (day) (void)catlink::credit_typing_keys_noted(pair, *v, 40, day.value(), calls);
    });
    ASSERT_EQ(status, test_support::kStoppedHere);
    next_start();
    EXPECT_EQ(wallet().copper, c.copper);
    EXPECT_EQ(vault_state().typing_progress, c.progress);
    EXPECT_TRUE(notes().empty());
    // A second start must not credit the same keys again.
    next_start();
    EXPECT_EQ(vault_state().typing_progress, c.progress);
  }
}

// Two ends of a note's life: it is gone after a normal draw, and one that cannot be understood is
// moved away without being acted on.
TEST_F(WalletSettlement, AWholePairLeavesNoNoteAndADamagedNoteIsSetAside) {
  fs::create_directories(sync());
  test_support::write_bytes(catlink::wallet_path(sync()), R"({"copper":5000})");
  auto v = vault();
  // No calls are passed, so the draw runs uninterrupted and takes 300 copper.
  ASSERT_TRUE(catlink::fish_ink_draw(*v, sync(), "silver", kLowRoll, kNow));
  EXPECT_TRUE(notes().empty());

  const fs::path note = *catlink::settlement_note_path(*v, catlink::SettlementKind::ink_draw);
  // Well-formed apart from its temporary name, which climbs out of the folder with "../". Acting
  // on it would reach a file elsewhere.
  catlink::SettlementNote hostile;
  hostile.id = std::string(32, 'a');
  hostile.wallet_temporary = "../../elsewhere/.wallet.json.x.tmp";
  // Broken JSON, the note with the climbing name, and 5000 spaces with no JSON in them.
  const std::string damaged[] = {"{", catlink::settlement_note_json(hostile), std::string(5000, ' ')};
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text.substr(0, 40));
    // The previous round left its copy under this name; removing it makes sure the one checked
    // below is new.
    fs::remove_all(note.parent_path() / (note.filename().string() + ".unreadable"));
    test_support::write_bytes(note, text);
    const std::string said = next_start();
    EXPECT_NE(said.find("is not a settlement note"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(note));
    // Renamed with its bytes intact, so the content can still be looked into, and the note's own
    // name is free for the next pair.
    EXPECT_EQ(test_support::read_bytes(note.string() + ".unreadable"), text);
    // The balance left by the finished draw: a note that cannot be read neither refunds nor
    // charges anything.
    EXPECT_EQ(wallet().copper, 4700u);
  }
}

}  // namespace
