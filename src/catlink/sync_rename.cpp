#include "catlink/sync_rename.hpp"

#include <cerrno>
#include <cstdio>
#include <thread>

namespace catlink {

SyncRenameOps system_sync_rename_ops() {
  return SyncRenameOps{
      .rename =
          [](const std::filesystem::path& from, const std::filesystem::path& to) {
            if (std::rename(from.c_str(), to.c_str()) == 0) return 0;
            return errno != 0 ? errno : -1;
          },
      .sleep = [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); },
  };
}

bool rename_refused_for_now(int error) { return error == EACCES || error == EPERM || error == EBUSY; }

}  // namespace catlink
