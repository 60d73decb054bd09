#pragma once
// Replacing a file of the sync folder that the sibling cat application
// also opens: its open handle refuses a rename for a moment, so the
// writers try again after a wait. Tests replace the rename and the wait.
#include <chrono>
#include <filesystem>
#include <functional>

namespace catlink {

struct SyncRenameOps {
  // 0, or the errno of the failure (-1: failed without one).
  std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
  std::function<void(std::chrono::milliseconds)> sleep;
};
SyncRenameOps system_sync_rename_ops();

// Whether a rename refused with this errno may succeed once the other
// program lets go of the file.
bool rename_refused_for_now(int error);

}  // namespace catlink
