#pragma once
// Whole-file reads and the temporary-file replacement that every stored
// record uses, with failures carried as the system's own error text.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace platform {

// The system's message for an error number (what strerror gives).
std::string system_error_text(int error_number);

// The decimal id of this process, for temporary file names.
long current_process_id();

// Reads the whole file. When `error_number` is given it receives the
// failing call's errno (0 on success), so callers can tell ENOENT apart.
base::Result<std::string> read_file(const std::filesystem::path& path, int* error_number = nullptr);

// Creates the folder and every missing parent.
base::Status create_directories(const std::filesystem::path& folder);

struct TempFileOptions {
  // Refuse a temporary file that already exists (EEXIST) instead of
  // truncating it; such a file is not ours and is left alone.
  bool exclusive = false;
  // Before the umask.
  unsigned permissions = 0666;
};

// Creates `temp`, writes all of `bytes`, flushes them to disk, closes it and
// renames it over `target` (replacing an existing file). On any failure the
// file is closed and the temporary file deleted (a failed delete is ignored)
// and the answer is the system's error text; `error_number` gets its errno.
// The folder must already exist.
base::Status replace_through_temp(const std::filesystem::path& temp, const std::filesystem::path& target,
                                  std::string_view bytes, const TempFileOptions& options = {},
                                  int* error_number = nullptr);

// Replaces `path` whole: the parent folders are created, the bytes go to a
// fresh temporary file beside it ("." + name + "." + pid + "." + n + ".tmp",
// n from a process-wide counter), are flushed to disk and renamed over the
// target. Each writer has its own temporary name, so concurrent writers of
// one target never mix their bytes; the last rename wins. The file is
// readable by its owner only.
base::Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// The whole file; none when it does not exist; "Tampered" when it is longer
// than `limit` bytes (nothing beyond the limit is read); else the system's
// error text.
base::Result<std::optional<std::string>> read_file_limited(const std::filesystem::path& path, std::size_t limit);

}  // namespace platform
