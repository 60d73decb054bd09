#pragma once
// Bounded reads and the temporary-file replacement that every stored record
// uses, and the few plain file calls around them, with failures carried as
// the system's own error text.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace platform {

// The system's message for an error number (what strerror gives).
std::string system_error_text(int error_number);

// The decimal id of this process.
long current_process_id();

// Creates the folder and every missing parent.
base::Status create_directories(const std::filesystem::path& folder);

// Creates the one folder, readable by its owner only; fails with EEXIST's
// text when anything is at the path already. `error_number` receives the
// failing call's errno.
base::Status create_private_folder(const std::filesystem::path& folder, int* error_number = nullptr);

// Whether anything is at the path itself: a link counts, whatever it
// points to.
base::Result<bool> entry_exists(const std::filesystem::path& path);

// Whether a folder is at the path, a link to one included; a path that
// leads to anything else fails with ENOTDIR's text.
base::Result<bool> folder_exists(const std::filesystem::path& path);

// Deletes the file, or the link, at the path; nothing there is a success.
base::Status remove_file(const std::filesystem::path& path);

// What a read found out about the file it opened.
struct FileOwnership {
  unsigned owner_id = 0;
  unsigned permissions = 0;  // the mode's permission bits
};

// What tells one version of a file from another: a rename puts another
// file (inode) in place, a write in place changes the size or the time.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct ReadOptions {
  // A symbolic link at the path is followed to its target; without this
  // the link itself is refused.
  bool follow_links = true;
  // Receives the failing call's errno: 0 on success or when nothing is at
  // the path, EFBIG for a file longer than the limit, EINVAL for a path that
  // is neither a regular file nor a folder (EISDIR).
  int* error_number = nullptr;
  // Receives the owner and permission bits of the file read.
  FileOwnership* ownership = nullptr;
  // Receives the identity of the file read.
  FileIdentity* identity = nullptr;
};

// Answered when the path is missing only because a link on the way (the
// file's or a folder's) leads nowhere: something is there, so it is not a
// missing file. The error number is ENOENT.
inline constexpr const char* kDanglingLink = "symbolic link to a missing target";
// Answered for a path that is a FIFO, a socket, a device and the like.
inline constexpr const char* kNotRegularFile = "not a regular file";
// Answered for a write through a link to a file another user owns.
inline constexpr const char* kLinkToOthersFile = "symbolic link to a file of another user";
// Answered for a write through a link that leads out of the program's own
// data folders.
inline constexpr const char* kLinkOutOfDataFolders = "symbolic link to a file outside the program's data folders";

// The identity of what is at the path, a link itself when not following
// links; none when nothing is there.
base::Result<std::optional<FileIdentity>> file_identity(const std::filesystem::path& path, bool follow_links);

// The whole file, never more than `limit` bytes read; none when nothing is
// at the path. It never blocks on what it finds: the file is opened
// without waiting and must be a regular file. A longer file, a dangling
// link and anything that is not a regular file are failures, with the
// texts above, "File too large" or the system's error text.
base::Result<std::optional<std::string>> read_file_limited(const std::filesystem::path& path, std::size_t limit,
                                                           const ReadOptions& options = {});

// What a write does with a symbolic link at the stored file's own name;
// every writer names the policy of its file.
enum class LinkPolicy {
  // A file of the folder shared with the cat application, or the session's
  // autostart entry: whoever put a link there, nothing is written through
  // it. The write is refused with ELOOP's text and the link, and what it
  // leads to, stay as they are.
  never_follow,
  // A settings file: a link there is the user's own doing (settings kept
  // in another of the program's folders) and is followed, but only to a
  // regular file owned by the user running the program that lies, every
  // link resolved, inside the program's data folders; that file is then
  // replaced beside itself. A link to nothing answers kDanglingLink, to
  // anything else kNotRegularFile, to a file of another user
  // kLinkToOthersFile, out of the folders kLinkOutOfDataFolders; nothing
  // is written. Run as root every file is the user's own: the folders are
  // what keeps a system file out of reach.
  follow_to_own_file,
};

// What a link at a settings file's name leads to.
struct LinkedFile {
  enum class Kind { missing, regular, other };
  Kind kind = Kind::missing;
  // The target with every link on the way resolved.
  std::filesystem::path resolved;
  unsigned owner_id = 0;
};

// The settings files' rule on its own: success when a write may follow
// the link to `target` for the user `user_id`, else the refusal's text
// (see follow_to_own_file). `folders` are resolved already.
base::Status settings_link_allowed(const LinkedFile& target, unsigned user_id,
                                   std::span<const std::filesystem::path> folders);

// The program's own data folders, where a settings file's link may lead:
// named once by the application, before anything is written. None named:
// no settings file follows a link.
void set_program_data_folders(std::vector<std::filesystem::path> folders);

// Whether a write of `path` under `links` may go ahead as far as a link
// at the path goes: success when there is no link or it may be followed,
// else the text the write would refuse with. For a reader that keeps to
// the writer's rule.
base::Status link_allowed(const std::filesystem::path& path, LinkPolicy links);

// Replaces `path` whole: the parent folders are created, the bytes go to a
// temporary file beside it, created exclusively, never through a link,
// readable by its owner only, with an unpredictable name (see
// temporary_name); they are flushed to disk and renamed over the target.
// A link at `path` is dealt with as `links` says. Each writer has its own
// temporary name, so concurrent writers of one target never mix their
// bytes; the last rename wins. On any failure the temporary file is
// deleted.
base::Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes, LinkPolicy links);

struct AtomicWriteOptions {
  LinkPolicy links = LinkPolicy::never_follow;
  // Moves the finished temporary file over the target: 0, or the errno of
  // the failure. Unset: rename(2). A caller may retry in it, look again at
  // the target first, or stand in for the system in a test.
  std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
  // What the temporary name starts with in place of the target's name
  // (the random part and ".tmp" still follow). Empty: the target's name.
  std::string temporary_stem;
};
base::Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                   const AtomicWriteOptions& options);

// Writes `bytes` straight into the file at `path`, created readable by its
// owner only or emptied first; a link at the path is refused (ELOOP). Not
// atomic: for a file in a folder nobody reads until it is complete.
base::Status write_file_in_place(const std::filesystem::path& path, std::string_view bytes);

// Appends `bytes` to the file at `path`, created readable by its owner
// only when nothing is there (its folder must exist): for a log. Never
// through a link (ELOOP's text) and never into anything but a regular file
// (kNotRegularFile), nor waiting on what it finds: the file is opened
// without following a link and without blocking, and looked at before a
// byte is written.
base::Status append_to_file(const std::filesystem::path& path, std::string_view bytes);

// "." + name + "." + 16 random lower-case hex digits + ".tmp"; none when
// the generator failed.
std::optional<std::string> temporary_name(std::string_view target_name);

// Deletes what write_file_atomically leaves behind when the process dies
// mid-write: in `folder` only, regular files named as temporary files of
// the `targets`, older than `min_age` (a younger one may belong to a
// writer that is still running). Links are never followed nor deleted.
// Answers how many were deleted.
int remove_stale_temporary_files(const std::filesystem::path& folder, std::span<const std::string_view> targets,
                                 std::chrono::seconds min_age = std::chrono::minutes(10));
// The same for the temporary files whose stem (the name between the
// leading "." and the random part) `is_ours` accepts: for a writer whose
// temporary_stem says more than the target's name.
int remove_stale_temporary_files(const std::filesystem::path& folder,
                                 const std::function<bool(std::string_view stem)>& is_ours,
                                 std::chrono::seconds min_age = std::chrono::minutes(10));

// Moves an unreadable file out of the way of a write: renamed to
// name + ".unreadable", or when that is taken to the first free name of
// name + ".unreadable.2" … ".unreadable.9"; an existing file is never
// replaced. Answers the new path, or the system's error text (EEXIST when
// every name is taken).
base::Result<std::filesystem::path> move_aside_unreadable(const std::filesystem::path& path);

}  // namespace platform
