#pragma once
// What replacing the running program's file asks of the system: the file
// calls beside it and the start of the new program. One record of
// functions, so a test can make any one of them fail.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "platform/program_handover.hpp"

namespace platform {

// A file on its way to disk: its bytes in order, then `finish`. Closed
// when the last copy goes; what was written stays until it is removed.
struct NewFile {
  std::function<base::Status(std::span<const std::uint8_t> piece)> write;
  // Gives the file its permission bits and flushes it to disk.
  std::function<base::Status()> finish;
};

struct ProgramFiles {
  // Whether anything, a link included, is at the path.
  std::function<bool(const std::filesystem::path&)> exists;
  // Deletes the file or link at the path (not what a link leads to).
  std::function<base::Status(const std::filesystem::path&)> remove;
  std::function<base::Status(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
  // Creates a new file at `path` (never over anything there, never through
  // a link), readable by this user alone until its `finish` gives it the
  // permission bits of `mode_of`, without a set-id bit.
  std::function<base::Result<NewFile>(const std::filesystem::path& path, const std::filesystem::path& mode_of)>
      create_new;
  // Fails with kFolderNotPrivate unless the folder belongs to this user and
  // nobody else may write in it.
  std::function<base::Status(const std::filesystem::path& folder)> check_private_folder;
  // Starts `program` with `args`, with this process's environment and
  // standard streams and none of its other descriptors but the channel of
  // its ready sign; fails when the program could not be run at all.
  std::function<base::Result<StartedProgram>(const std::filesystem::path& program,
                                             const std::vector<std::string>& args)>
      spawn;
};

inline constexpr const char* kFolderNotPrivate = "update folder is not private";

ProgramFiles system_program_files();

}  // namespace platform
