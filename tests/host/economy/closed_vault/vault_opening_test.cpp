// The opening every vault operation starts with, and its save.
#include "economy/closed_vault/vault_opening.hpp"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "support/scratch_folder.hpp"
#include "support/vault_fixture.hpp"

namespace {

namespace fs = std::filesystem;

// Counts the opens of the files in the folders watched, by name, as the
// system reports them.
class OpenCounter {
 public:
  // The descriptor is non-blocking so that the read loop in take() ends once the queue is drained;
  // a blocking one would hang there. The folders are watched, not the files, so a file that is
  // created or replaced later is still counted.
  explicit OpenCounter(std::initializer_list<fs::path> folders) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    for (const fs::path& folder : folders) EXPECT_GE(::inotify_add_watch(fd_, folder.c_str(), IN_OPEN), 0) << folder;
  }
  ~OpenCounter() { ::close(fd_); }
  OpenCounter(const OpenCounter&) = delete;
  OpenCounter& operator=(const OpenCounter&) = delete;

  // The opens reported since the last call.
  std::map<std::string, int> take() {
    // Counts are kept by bare file name, so files of the same name in two watched folders would
    // add up under one entry.
    std::map<std::string, int> opens;
    // Events are read in place from this buffer, hence the alignment. One read can return several
    // of them.
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        // An event about the watched folder itself carries no name and has len 0, so it is passed
        // over.
        if (event->len > 0) opens[event->name] += 1;
        // Events vary in size: len covers the name with its padding, so header plus len is exactly
        // the start of the next one.
        at += sizeof(inotify_event) + event->len;
      }
    }
    return opens;
  }

 private:
  int fd_;
};

class VaultOpening : public ::testing::Test {
 protected:
  std::string open_error() {
    auto opened = closed_vault::open_closed_vault(*vault_);
    return opened ? "<opened>" : opened.error();
  }

  test_support::ScratchFolder scratch_{"marevo-vault-opening"};
  // A reference into scratch_, so scratch_ must stay declared before it. vault_ comes last because
  // its folders are built from home_, and it is destroyed before the scratch folder is.
  const fs::path& home_ = scratch_.path();
  std::unique_ptr<closed_vault::ClosedVault> vault_ = test_support::make_test_vault(home_ / "local", home_ / "secret");
};

// One cycle of changing and saving the vault; the error of the step that
// failed.
std::string change_and_save(closed_vault::ClosedVault& vault, std::uint64_t packs) {
  // The opening is local to this function and ends on return, which lets callers run one cycle
  // after another on the same vault.
  auto opened = closed_vault::open_closed_vault(vault);
  if (!opened) return opened.error();
  opened->inventory.brush_packs = packs;
  auto saved = closed_vault::save_opened_vault(opened.value());
  return saved ? "<saved>" : saved.error();
}

// Each row takes away one fault from the row before. As every row still has a later fault or the
// last one, the error returned tells which check ran first.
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
  // One changed letter keeps the length the same. The digests must contain an 'a' for this to
  // work.
  changed_digests[changed_digests.find('a')] = 'b';
  // The working folder is kept aside, since the loop overwrites vault_->directory with a failure
  // and the last row needs the folder back.
  const auto folder = vault_->directory;
  fs::create_directories(folder.value());
  for (const Case& c : cases) {
    vault_->catalog = c.changed_catalog ? closed_vault::CatalogTexts{changed_digests, original.metadata} : original;
    vault_->directory =
        c.no_folder ? base::Result<fs::path>::failure(closed_vault::kVaultDirectoryUnavailable) : folder;
    // Written through the saved folder, because vault_->directory holds no value in the first two
    // rows. The bad file is thus really on disk while the missing folder is reported.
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
    // The first save takes the revision from 0 to 1 and notes it in the session; the second
    // opening below reads the same 1 from the file.
    EXPECT_EQ(opened->session->last_revision, std::optional<std::uint64_t>(1));
  }
  // The lock went with the opening: a second one loads what was saved.
  auto again = closed_vault::open_closed_vault(*vault_);
  ASSERT_TRUE(again.ok()) << again.error();
  ASSERT_TRUE(again->cache.offline.has_value());
  EXPECT_EQ(again->inventory.brush_packs, 3u);
  EXPECT_EQ(again->inventory.revision, 1u);
}

// The save looks at the key file's few bytes again (the cat program or the
// user may have replaced it), but unseals the master key only when they
// changed: the user key and the machine are asked once.
TEST_F(VaultOpening, ACycleReadsTheUserKeyAndTheMachineIdentityOnce) {
  // This first cycle runs before anything is counted, so the loop below measures only cycles on a
  // vault that already has its files.
  ASSERT_EQ(change_and_save(*vault_, 1), "<saved>");
  int identity_reads = 0;
  vault_->machine_id = [&identity_reads] {
    identity_reads += 1;
    return base::Result<std::string>(std::string("5f1c0e2a9b7d4e6f8a3b2c1d0e9f8a7b"));
  };
  OpenCounter opens{vault_->directory.value(), home_ / "secret"};
  for (std::uint64_t packs : {2, 3}) {
    // Reset by hand for each cycle, while take() starts from nothing by itself.
    identity_reads = 0;
    ASSERT_EQ(change_and_save(*vault_, packs), "<saved>");
    const std::map<std::string, int> opened = opens.take();
    EXPECT_EQ(identity_reads, 1);
    // Two opens of the key file are one for the opening and one for the look before the save. The
    // user key stays at one because the bytes had not changed. The count() test turns a file that
    // was never opened into 0, where at() alone would throw.
    EXPECT_EQ(opened.count("key") ? opened.at("key") : 0, 2);
    EXPECT_EQ(opened.count("user.key") ? opened.at("user.key") : 0, 1);
    EXPECT_EQ(opened.count("offline.vault") ? opened.at("offline.vault") : 0, 1);
  }
}

TEST_F(VaultOpening, AKeyFileReplacedWhileACycleRunsIsReadAgainBeforeTheSave) {
  // Another vault's key, sealed for the same user and machine.
  const auto other_home = home_ / "other";
  // It has its own local folder but shares the secret one, so its master key differs while the
  // same user key can unseal it.
  auto other = test_support::make_test_vault(other_home / "local", home_ / "secret");
  ASSERT_EQ(change_and_save(*other, 1), "<saved>");
  const fs::path other_key = other->directory.value() / "key";

  struct Case {
    const char* what;
    bool replace;  // else deleted
  };
  const Case cases[] = {{"the key file deleted", false}, {"another vault's key file put in its place", true}};
  std::uint64_t packs = 10;
  for (const Case& c : cases) {
    // Makes sure a vault and key file exist before each case. The first case saves 10 and then 11,
    // the second starts at 11 and ends at 12, so an old file can't pass for the new one.
    ASSERT_EQ(change_and_save(*vault_, packs), "<saved>") << c.what;
    {
      auto opened = closed_vault::open_closed_vault(*vault_);
      ASSERT_TRUE(opened.ok()) << opened.error();
      const fs::path key = vault_->directory.value() / "key";
      // The swap happens between opening and save, when the session already holds the old key.
      // Removing comes first in both cases because copy_file refuses an existing target.
      fs::remove(key);
      if (c.replace) fs::copy_file(other_key, key);
      opened->inventory.brush_packs = ++packs;
      auto saved = closed_vault::save_opened_vault(opened.value());
      ASSERT_TRUE(saved.ok()) << c.what << ": " << saved.error();
    }
    // What was saved is readable with the key file that is there now.
    auto again = closed_vault::open_closed_vault(*vault_);
    ASSERT_TRUE(again.ok()) << c.what << ": " << again.error();
    EXPECT_EQ(again->inventory.brush_packs, packs) << c.what;
  }
}

TEST_F(VaultOpening, TheEmbeddedCatalogCheckedOnceLeavesOtherTextsChecked) {
  // Has the embedded texts checked and accepted once, so that the rows below run after that result
  // could have been remembered.
  ASSERT_EQ(change_and_save(*vault_, 1), "<saved>");
  const closed_vault::CatalogTexts embedded = vault_->catalog;
  std::string changed_metadata(embedded.metadata);
  changed_metadata[changed_metadata.find("rarity")] = 'R';
  // The same bytes in other storage: equal content has to pass even though it isn't the embedded
  // text itself.
  const std::string copied_digests(embedded.digests);
  struct Case {
    const char* what;
    closed_vault::CatalogTexts texts;
    const char* error;
  };
  // The first row pairs digests that were already accepted with other metadata, so having seen the
  // digests can't be enough. The last row shows that a refusal in between does not spoil the
  // embedded texts.
  const Case cases[] = {
      {"changed metadata beside the embedded digests", {embedded.digests, changed_metadata}, "Whitelist"},
      {"a copy of the embedded texts", {copied_digests, embedded.metadata}, "<saved>"},
      {"the embedded texts again", embedded, "<saved>"},
  };
  std::uint64_t packs = 1;
  for (const Case& c : cases) {
    vault_->catalog = c.texts;
    EXPECT_EQ(change_and_save(*vault_, ++packs), c.error) << c.what;
  }
}

}  // namespace
