/*
 * Runs the wallet's load, save, credit and change calls against real files under a scratch folder,
 * checking the bytes left on disk as well as the returned values. Most tests put a chosen text at
 * the wallet path, make a call, then load or read the file again. Rename results and waits can be
 * injected through the last argument of a save or change, so retries and writes that land in
 * between happen on cue.
 */
#include "catlink/wallet.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/cat_at_the_wallet.hpp"
#include "support/files.hpp"
#include "support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::read_bytes;
using test_support::write_bytes;

// Compared byte for byte, so member order and the lack of white space are part of the check. Only
// copper differs from the defaults; the zero in updatedAt shows that a plain save puts no time of
// its own into the record.
constexpr const char* kFiveHundred =
    R"({"v":1,"copper":500,"totalEarnedCopper":0,"catGoldTickets":0,"fishSilverTickets":0,)"
    R"("fishMysticTickets":0,"starterCatBoxes":0,"starterFishDraws":0,"ugcFreeClaimed":false,)"
    R"("ownedUgcIds":[],"royaltyDay":"","royaltyCopperToday":0,"previewSeeded":false,"updatedAt":0})";

class Wallet : public ::testing::Test {
 protected:
  // Nothing here creates this folder. A test that calls the library before write_wallet therefore
  // starts with neither the folder nor its parent.
  fs::path folder() const { return scratch_ / "Brambel" / "sync"; }
  fs::path file() const { return catlink::wallet_path(folder()); }
  // Writes the text as given, without parsing it, so broken wallets can be set up too. A second
  // call replaces the earlier wallet.
  void write_wallet(const std::string& text) {
    fs::create_directories(folder());
    write_bytes(file(), text);
  }

  test_support::ScratchFolder scratch_{"marevo-wallet"};
};

TEST_F(Wallet, ASparseRecordIsWrittenBackWithAllItsMembersInOrder) {
  write_wallet(R"({ "copper": 500 })");
  catlink::LoadedWallet loaded = catlink::load_wallet(folder());
  ASSERT_EQ(loaded.file, catlink::WalletFile::record);
  EXPECT_EQ(loaded.record.copper, 500u);
  ASSERT_TRUE(catlink::save_wallet(folder(), loaded.record));
  EXPECT_EQ(read_bytes(file()), kFiveHundred);
  // The search starts at the scratch root, so a leftover beside the wallet or in a parent folder
  // would count too.
  EXPECT_TRUE(test_support::temporary_files(scratch_.path()).empty());
}

TEST_F(Wallet, AnyVersionReadsAndIsWrittenAsOne) {
  write_wallet(R"({"v":7,"copper":500})");
  catlink::LoadedWallet loaded = catlink::load_wallet(folder());
  ASSERT_EQ(loaded.file, catlink::WalletFile::record);
  // The 7 is already gone after the load, before anything is saved.
  EXPECT_EQ(loaded.record.v, 1);
  ASSERT_TRUE(catlink::save_wallet(folder(), loaded.record));
  EXPECT_EQ(read_bytes(file()), kFiveHundred);
}

TEST_F(Wallet, TheArrayFormIsReadFieldByField) {
  // The fourteen positions follow the member order of the object form, version first. The counts
  // all differ, so two swapped fields would fail a check below.
  write_wallet(R"([1,123456,900000,2,3,4,5,6,true,["hat","scarf"],"2026-12-16",77,true,1700000000000])");
  catlink::LoadedWallet loaded = catlink::load_wallet(folder());
  ASSERT_EQ(loaded.file, catlink::WalletFile::record) << loaded.error;
  const catlink::WalletRecord& w = loaded.record;
  EXPECT_EQ(w.copper, 123456u);
  EXPECT_EQ(w.total_earned_copper, 900000u);
  EXPECT_EQ(w.cat_gold_tickets, 2u);
  EXPECT_EQ(w.fish_silver_tickets, 3u);
  EXPECT_EQ(w.fish_mystic_tickets, 4u);
  EXPECT_EQ(w.starter_cat_boxes, 5u);
  EXPECT_EQ(w.starter_fish_draws, 6u);
  EXPECT_TRUE(w.ugc_free_claimed);
  EXPECT_EQ(w.owned_ugc_ids, (std::vector<std::string>{"hat", "scarf"}));
  EXPECT_EQ(w.royalty_day, "2026-12-16");
  EXPECT_EQ(w.royalty_copper_today, 77u);
  EXPECT_TRUE(w.preview_seeded);
  EXPECT_EQ(w.updated_at, 1700000000000u);

  // 123456 copper splits by hundreds: 12 gold (120000), 34 silver (3400) and 56 left over. The
  // view leaves out the version, the royalty fields, previewSeeded and updatedAt.
  const base::Json view = catlink::wallet_view_json(catlink::wallet_view(w));
  EXPECT_EQ(view.dump(), R"({"copper":123456,"gold":12,"silver":34,"remCopper":56,"totalEarnedCopper":900000,)"
                         R"("catGoldTickets":2,"fishSilverTickets":3,"fishMysticTickets":4,"starterCatBoxes":5,)"
                         R"("starterFishDraws":6,"ugcFreeClaimed":true,"ownedUgcIds":["hat","scarf"]})");
}

TEST_F(Wallet, TheOtherProgramsMembersSurviveAChange) {
  write_wallet(R"({"catSkin":{"id":"tabby","level":3},"copper":10,"zz":[1,2]})");
  // Copper goes from 10 to 15, the absent total counts as 0 and becomes 5, and 99 ends up in
  // updatedAt. Members the record does not know move behind the known ones, even catSkin, which
  // came first in the input.
  ASSERT_TRUE(catlink::credit_typing_copper(folder(), 5, 99));
  const std::string saved = read_bytes(file());
  EXPECT_TRUE(saved.ends_with(R"("updatedAt":99,"catSkin":{"id":"tabby","level":3},"zz":[1,2]})")) << saved;
  EXPECT_TRUE(saved.starts_with(R"({"v":1,"copper":15,"totalEarnedCopper":5,)")) << saved;
}

TEST_F(Wallet, ACreditStartsAMissingWalletAndSaturates) {
  ASSERT_TRUE(catlink::credit_typing_copper(folder(), 40, 1234));
  catlink::LoadedWallet loaded = catlink::load_wallet(folder());
  ASSERT_EQ(loaded.file, catlink::WalletFile::record);
  EXPECT_EQ(loaded.record.copper, 40u);
  EXPECT_EQ(loaded.record.total_earned_copper, 40u);
  EXPECT_EQ(loaded.record.updated_at, 1234u);

  // The copper is 5 below the 64-bit maximum, so adding 10 would wrap round to 4. The total is at
  // the maximum already and would wrap to 9.
  write_wallet(R"({"copper":18446744073709551610,"totalEarnedCopper":18446744073709551615})");
  ASSERT_TRUE(catlink::credit_typing_copper(folder(), 10, 1));
  loaded = catlink::load_wallet(folder());
  EXPECT_EQ(loaded.record.copper, UINT64_MAX);
  EXPECT_EQ(loaded.record.total_earned_copper, UINT64_MAX);
}

TEST_F(Wallet, AnUnreadableFileIsNeverReplaced) {
  struct Case {
    const char* what;
    std::string text;
  };
  // Several cases sit just past a limit: 4294967296 is 2^32, 256 is one above an 8-bit maximum,
  // and the array has fifteen members where fourteen are read. The last text is a valid record
  // padded with spaces, so only its size can get it refused.
  const Case cases[] = {
      {"not JSON", "{\"copper\":"},
      {"empty", ""},
      {"copper as text", R"({"copper":"500"})"},
      {"copper negative", R"({"copper":-1})"},
      {"copper with a fraction", R"({"copper":1.5})"},
      {"tickets past 32 bits", R"({"fishSilverTickets":4294967296})"},
      {"version past 8 bits", R"({"v":256})"},
      {"ids not strings", R"({"ownedUgcIds":[1]})"},
      {"duplicate key", R"({"copper":1,"copper":2})"},
      {"too many array members", "[1,0,0,0,0,0,0,0,false,[],\"\",0,false,0,0]"},
      {"over 4 MiB", R"({"copper":5})" + std::string(catlink::kWalletMaxBytes, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_wallet(c.text);
    const catlink::LoadedWallet loaded = catlink::load_wallet(folder());
    EXPECT_EQ(loaded.file, catlink::WalletFile::unreadable);
    EXPECT_FALSE(loaded.error.empty());
    // Nothing half-read gets through: the record stays at its default even where a copper value
    // could be parsed, as in the oversized text with 5.
    EXPECT_EQ(loaded.record.copper, 0u);
    EXPECT_FALSE(catlink::credit_typing_copper(folder(), 10, 1));
    // If a failed read counted as an empty wallet, the credit would have written a fresh one with
    // 10 copper over this text.
    EXPECT_EQ(read_bytes(file()), c.text);
  }
}

TEST_F(Wallet, WhatIsNotAFileIsUnreadableAndKept) {
  // Makes a directory at the wallet's own path, not just the folder around it.
  fs::create_directories(file());
  EXPECT_EQ(catlink::load_wallet(folder()).file, catlink::WalletFile::unreadable);
  EXPECT_FALSE(catlink::credit_typing_copper(folder(), 10, 1));
  EXPECT_TRUE(fs::is_directory(file()));
  // The name has to be free, since mkfifo fails on an existing path. The directory is still empty,
  // so a plain remove is enough.
  fs::remove(file());
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  // A plain blocking open of a FIFO for reading waits for a writer, and none ever comes here; the
  // load has to answer without one.
  EXPECT_EQ(catlink::load_wallet(folder()).file, catlink::WalletFile::unreadable);
  EXPECT_FALSE(catlink::credit_typing_copper(folder(), 10, 1));
  EXPECT_TRUE(fs::is_fifo(file()));
}

// Renames as the script says (an errno, or 0 for the real rename), and
// notes every wait.
struct ScriptedSave {
  explicit ScriptedSave(std::vector<int> script) : renames(std::move(script)) {}
  std::vector<int> renames;
  std::vector<std::chrono::milliseconds> waits;
  std::size_t calls = 0;

  // Both callbacks hold a pointer to this object, so it must stay in place and outlive the
  // returned operations.
  catlink::SyncRenameOps ops() {
    return catlink::SyncRenameOps{
        .rename =
            [this](const fs::path& from, const fs::path& to) {
              // Past the end of the script the real rename runs. Scripted refusals count as calls
              // too, and the files stay untouched by them.
              const int scripted = calls < renames.size() ? renames[calls] : 0;
              ++calls;
              if (scripted != 0) return scripted;
              return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
            },
        .sleep = [this](std::chrono::milliseconds wait) { waits.push_back(wait); },
    };
  }
};

TEST_F(Wallet, ARenameRefusedForNowIsTriedThreeTimes) {
  using std::chrono::milliseconds;
  catlink::WalletRecord record;
  record.copper = 500;

  // Two refusals, then the real rename: three calls with a 15 ms wait between each pair. The waits
  // are only noted, so the test does not sleep.
  ScriptedSave twice({EBUSY, EPERM, 0});
  ASSERT_TRUE(catlink::save_wallet(folder(), record, twice.ops()));
  EXPECT_EQ(twice.calls, 3u);
  EXPECT_EQ(twice.waits, (std::vector<milliseconds>{milliseconds(15), milliseconds(15)}));
  EXPECT_EQ(read_bytes(file()), kFiveHundred);

  record.copper = 7;
  // The fourth entry would succeed, so stopping at three calls shows the limit. There are two
  // waits because none follows the last refusal.
  ScriptedSave always({EACCES, EACCES, EACCES, 0});
  const base::Status failed = catlink::save_wallet(folder(), record, always.ops());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), std::system_category().message(EACCES));
  EXPECT_EQ(always.calls, 3u);
  EXPECT_EQ(always.waits.size(), 2u);
  // The 7 copper never reached the wallet: the new text takes its place only through the rename,
  // so the earlier 500 is intact.
  EXPECT_EQ(read_bytes(file()), kFiveHundred);
  EXPECT_TRUE(test_support::temporary_files(scratch_.path()).empty());

  // EXDEV is not among the errors worth waiting for. The save gives up after one call, although a
  // second would have gone through.
  ScriptedSave other({EXDEV, 0});
  EXPECT_FALSE(catlink::save_wallet(folder(), record, other.ops()));
  EXPECT_EQ(other.calls, 1u);
  EXPECT_TRUE(other.waits.empty());
  EXPECT_TRUE(test_support::temporary_files(scratch_.path()).empty());
}

TEST_F(Wallet, AChangeStartsAgainFromWhatTheCatApplicationWroteMeanwhile) {
  struct Case {
    const char* what;
    std::optional<std::string> before;  // none: no wallet yet
    std::function<void(const fs::path&, const std::string&)> write;
    int cat_writes;
    std::uint64_t copper;  // after our credit of 5
    std::uint32_t gold;
    int changes;  // how often our change ran
    std::string error;
  };
  // Each write by the cat adds 1000 copper and one gold ticket. In the first case our change runs
  // on 100, is dropped because the file changed, and runs again on 1100, giving 1105 after two
  // runs. In the last case every try is overtaken, so the cat's copper stands without our 5 and
  // the call reports an error.
  const Case cases[] = {
      {"it replaced the file", R"({"copper":100})", test_support::replace_file, 1, 1105, 1, 2, ""},
      {"it wrote into the file", R"({"copper":100})", test_support::write_bytes, 1, 1105, 1, 2, ""},
      {"it made the file", std::nullopt, test_support::replace_file, 1, 1005, 1, 2, ""},
      {"it wrote twice", R"({"copper":100})", test_support::replace_file, 2, 2105, 2, 3, ""},
      {"it never stopped", R"({"copper":100})", test_support::replace_file, catlink::kWalletChangeTries,
       100 + 1000 * catlink::kWalletChangeTries, catlink::kWalletChangeTries, catlink::kWalletChangeTries,
       catlink::kWalletKeptChanging},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one scratch folder, so the wallet of the previous case must go first, above
    // all for the case that starts with none.
    fs::remove_all(folder());
    if (c.before) write_wallet(*c.before);
    fs::create_directories(folder());
    test_support::CatAtTheWallet cat{file(), c.cat_writes, c.write};
    int changes = 0;
    const base::Status changed = catlink::change_wallet(
        folder(),
        [&](catlink::LoadedWallet& loaded) {
          // Each run gets a freshly loaded record, so the 5 does not pile up: three runs in the
          // case with two cat writes end at 2105, not 2115.
          ++changes;
          loaded.record.copper += 5;
          return base::Status::success();
        },
        cat.ops());
    EXPECT_EQ(changed ? std::string() : changed.error(), c.error);
    const catlink::LoadedWallet after = catlink::load_wallet(folder());
    EXPECT_EQ(after.record.copper, c.copper) << "neither the cat's change nor ours is lost";
    EXPECT_EQ(after.record.cat_gold_tickets, c.gold);
    EXPECT_EQ(changes, c.changes);
    EXPECT_TRUE(test_support::temporary_files(scratch_.path()).empty());
  }
}

TEST_F(Wallet, ASaveMakesItsFolderOrAnswersWhyNot) {
  // A regular file holds the parent's name, so the folder cannot be created. Both calls must
  // report that as a failed status; an exception would fail the test.
  write_bytes(scratch_ / "Brambel", "a file where the folder goes");
  EXPECT_FALSE(catlink::save_wallet(folder(), catlink::WalletRecord{}));
  EXPECT_FALSE(catlink::credit_typing_copper(folder(), 1, 1));
}

}  // namespace
