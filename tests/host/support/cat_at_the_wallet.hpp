#pragma once
// The cat application at wallet.json while this program saves it: it holds
// the file open, which refuses our rename for a moment, and writes its own
// change meanwhile, `writes` times. Each time it gives itself a gold ticket
// and 1000 copper, in the way `write` says.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "catlink/sync_rename.hpp"
#include "catlink/wallet.hpp"
#include "support/files.hpp"

namespace test_support {

// Replaces the file whole, as a writer through a temporary file does.
inline void replace_file(const std::filesystem::path& file, const std::string& text) {
  write_bytes(file.string() + ".cat", text);
  std::filesystem::rename(file.string() + ".cat", file);
}

struct CatAtTheWallet {
  std::filesystem::path file;
  int writes = 1;
  std::function<void(const std::filesystem::path& file, const std::string& text)> write = replace_file;
  int renames = 0;

  void cat_writes() {
    catlink::LoadedWallet now = catlink::load_wallet(file.parent_path());
    now.record.cat_gold_tickets += 1;
    now.record.copper += 1000;
    write(file, catlink::wallet_json(now.record));
  }
  catlink::SyncRenameOps ops() {
    return catlink::SyncRenameOps{
        .rename =
            [this](const std::filesystem::path& from, const std::filesystem::path& to) {
              ++renames;
              if (writes > 0) {
                --writes;
                cat_writes();
                return EBUSY;
              }
              return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
            },
        .sleep = [](std::chrono::milliseconds) {},
    };
  }
};

}  // namespace test_support
