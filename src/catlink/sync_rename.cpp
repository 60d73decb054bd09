/*
 * Supplies the real rename and wait, and tells passing rename failures from lasting ones.
 */
#include "catlink/sync_rename.hpp"

#include <cerrno>

#include "platform/file_copy.hpp"
#include "platform/threads.hpp"

namespace catlink {

SyncRenameOps system_sync_rename_ops() {
  return SyncRenameOps{
      .rename =
          [](const std::filesystem::path& from, const std::filesystem::path& to) {
            int error = 0;
            (void)platform::rename_replacing(from, to, &error);
            return error;
          },
      .sleep = platform::sleep_for,
  };
}

// Another errno, such as ENOENT, or the -1 of a failure without one, counts as lasting.
bool rename_refused_for_now(int error) { return error == EACCES || error == EPERM || error == EBUSY; }

}  // namespace catlink
