#pragma once
// The protected credentials file: the record sealed for this user on this
// machine, at most 8 KiB, replaced whole. Every failure of the file, the
// sealing, the reader or the generator answers the one text
// "cloud_storage_unavailable", and says what is wrong once on the error
// stream (never what the file holds). A file that cannot be opened or
// read as ours is moved aside ("cloud-credentials.unreadable"), so the
// next load starts afresh; a FIFO, a folder or a link the settings rule
// does not follow is left as it is.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

#include "base/result.hpp"
#include "cloud/cloud_errors.hpp"
#include "cloud/credentials.hpp"

namespace cloud {
// The file's name in the program's local data folder.
inline constexpr const char* kCredentialsFileName = "cloud-credentials";
inline constexpr std::size_t kMaxCredentialsFileBytes = 8192;

// Fills the span from the system's cryptographic generator; false when it
// failed.
using CredentialsRandom = std::function<bool(std::span<std::uint8_t>)>;

struct CredentialsFile {
  std::filesystem::path path;
  // The folder of the per-user key that seals the file, or the reason it
  // could not be found.
  base::Result<std::filesystem::path> secret_folder = base::Result<std::filesystem::path>::failure("unset");
  // Binds the seal to this use.
  std::array<std::uint8_t, 32> entropy{};
  CredentialsRandom random;
};

// The stored record. A missing file gets a fresh one (a new device
// identifier, signed out, no e-mail, re-authentication not required),
// saved before it is answered; when that save fails, so does the load.
// A damaged file fails this load and is moved aside for the next.
base::Result<Credentials> load_credentials(const CredentialsFile& file);

// Seals the record and puts it in place of the file. A sealed form over
// 8192 bytes, which no load could read back, is refused; on any failure the
// file is as it was.
base::Status save_credentials(const CredentialsFile& file, const Credentials& credentials);

}  // namespace cloud
