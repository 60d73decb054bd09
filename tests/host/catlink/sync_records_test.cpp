// The one list of what this program writes into the sync folder: every
// writer's file and temporary names are in it, and the clean-up removes a
// stale temporary file of each.
#include "catlink/sync_records.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>

#include "catlink/fish_glass.hpp"
#include "catlink/raid_records.hpp"
#include "catlink/sync_temporaries.hpp"
#include "catlink/wallet.hpp"
#include "platform/files.hpp"
#include "support/files.hpp"
#include "support/scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;

// The stem of a temporary name: between the leading "." and the random part.
std::string stem_of(const std::string& temporary) {
  const std::size_t random = temporary.rfind('.', temporary.size() - 5);
  return temporary.substr(1, random - 1);
}

bool in_the_list(const std::string& stem) {
  const auto records = catlink::written_sync_records();
  return std::any_of(records.begin(), records.end(), [&](const auto& r) { return r.is_temporary_stem(stem); });
}

TEST(WrittenSyncRecords, EveryWriterWritesARecordOfTheListAndItsTemporariesGo) {
  test_support::ScratchFolder scratch{"marevo-sync-records"};
  const fs::path folder = scratch.path() / "sync";
  std::vector<std::string> temporaries;
  catlink::SyncRenameOps ops = catlink::system_sync_rename_ops();
  ops.rename = [&](const fs::path& from, const fs::path& to) {
    temporaries.push_back(from.filename().string());
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  };
  ASSERT_TRUE(catlink::save_wallet(folder, catlink::WalletRecord{}, ops));
  ASSERT_TRUE(catlink::write_fish_glass(folder, catlink::Glass{}, ops));
  ASSERT_TRUE(catlink::write_cat_away(folder / catlink::kCatAwayFile, catlink::cat_back_home(1, std::nullopt)));

  std::set<std::string> written, listed;
  for (const auto& entry : fs::directory_iterator(folder)) written.insert(entry.path().filename().string());
  for (const auto& record : catlink::written_sync_records()) listed.insert(record.file);
  EXPECT_EQ(written, listed);
  ASSERT_EQ(temporaries.size(), 2u);
  for (const std::string& name : temporaries) EXPECT_TRUE(in_the_list(stem_of(name))) << name;

  // A temporary file of each, as a writer killed an hour ago left it.
  std::vector<fs::path> stale;
  for (const std::string& name : temporaries) stale.push_back(folder / name);
  stale.push_back(folder / *platform::temporary_name(catlink::kCatAwayFile));
  for (const fs::path& path : stale) {
    test_support::write_bytes(path, "half");
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  catlink::remove_stale_sync_temporaries(folder);
  for (const fs::path& path : stale) EXPECT_FALSE(fs::exists(path)) << path;
  written.clear();
  for (const auto& entry : fs::directory_iterator(folder)) written.insert(entry.path().filename().string());
  EXPECT_EQ(written, listed);
}

}  // namespace
