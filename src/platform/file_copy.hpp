#pragma once
// Copying a file and moving a folder into place without ever following a
// link or replacing what is already there. Failures carry the system's
// error text and, through `error_number`, the failing call's errno.
#include <filesystem>

#include "base/result.hpp"

namespace platform {

// Copies the regular file `from` to `to`, replacing a file at `to`, with
// its permission bits and modification time; holes stay holes. A link at either path is
// refused (ELOOP), and anything at `from` that is not a regular file is
// refused with kNotRegularFile (EINVAL) without waiting on it.
base::Status copy_regular_file(const std::filesystem::path& from, const std::filesystem::path& to,
                               int* error_number = nullptr);

// Renames `from` to `to` only while nothing is at `to`; EEXIST when
// something is, even an empty folder.
base::Status rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to,
                               int* error_number = nullptr);

// Renames `from` to `to`, replacing what is there; -1 as the errno when
// the system gave none.
base::Status rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to,
                              int* error_number = nullptr);

}  // namespace platform
