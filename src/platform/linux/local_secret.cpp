#include "platform/local_secret.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/files.hpp"
#include "platform/known_folders.hpp"
#include "platform/random_bytes.hpp"

namespace platform {

namespace {

namespace fs = std::filesystem;

using UserKey = std::array<std::uint8_t, 32>;

constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// Binds the sealing key to its use, so the user key serves nothing else.
constexpr std::string_view kSealContext = "marevo local secret seal";

bool sodium_ready() {
  static const bool ready = ::sodium_init() >= 0;
  return ready;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The key file must be ours alone: a regular file of this user, no group or
// other permission bits, exactly 32 bytes, never reached through a link.
// None when there is none; a file that is not ours is "Tampered"; one that
// cannot be read is the system's error text.
base::Result<std::optional<UserKey>> read_user_key(const fs::path& file) {
  using Answer = base::Result<std::optional<UserKey>>;
  FileOwnership ownership;
  int error_number = 0;
  auto read = read_file_limited(file, sizeof(UserKey),
                                {.follow_links = false, .error_number = &error_number, .ownership = &ownership});
  if (!read) return Answer::failure(error_number == EFBIG ? kUnprotectFailed : read.error());
  if (!read->has_value()) return std::optional<UserKey>();
  std::string& bytes = **read;
  const bool ours = ownership.owner_id == ::geteuid() && (ownership.permissions & 077) == 0;
  std::optional<UserKey> key;
  if (ours && bytes.size() == sizeof(UserKey)) {
    key.emplace();
    std::memcpy(key->data(), bytes.data(), key->size());
  }
  sodium_memzero(bytes.data(), bytes.size());
  if (!key) return Answer::failure(kUnprotectFailed);
  return key;
}

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Creates the private folder when missing (its parents the ordinary way).
bool ensure_secret_folder(const fs::path& folder) {
  if (folder.has_parent_path() && !platform::create_directories(folder.parent_path())) return false;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  std::error_code ec;
  return fs::is_directory(folder, ec);
}

// A new key is written whole under a temporary name and linked into place,
// which fails when another process got there first: the key file never
// exists half-written, and the first key made stays the key. A key file
// that exists but cannot be used is never replaced.
std::optional<UserKey> create_or_read_user_key(const fs::path& folder) {
  const fs::path file = folder / kUserKeyFileName;
  auto existing = read_user_key(file);
  if (!existing) return std::nullopt;
  if (existing->has_value()) return **existing;
  if (!ensure_secret_folder(folder)) return std::nullopt;

  UserKey key{};
  if (!fill_random_bytes(key)) return std::nullopt;
  const auto temp_name = temporary_name(kUserKeyFileName);
  if (!temp_name) return std::nullopt;
  const fs::path temp = folder / *temp_name;
  int raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (raw < 0) return std::nullopt;
  bool written = false;
  {
    Fd fd(raw);
    written = write_all(fd.get(), key.data(), key.size()) && ::fsync(fd.get()) == 0;
  }
  const bool linked = written && ::link(temp.c_str(), file.c_str()) == 0;
  const int link_error = errno;
  ::unlink(temp.c_str());
  sodium_memzero(key.data(), key.size());
  if (!linked && !(written && link_error == EEXIST)) return std::nullopt;
  auto made = read_user_key(file);
  if (!made || !made->has_value()) return std::nullopt;
  return **made;
}

// Keyed BLAKE2b of the context and the entropy.
UserKey sealing_key(const UserKey& user_key, std::span<const std::uint8_t, 32> entropy) {
  UserKey out{};
  crypto_generichash_state state;
  crypto_generichash_init(&state, user_key.data(), user_key.size(), out.size());
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(kSealContext.data()), kSealContext.size());
  crypto_generichash_update(&state, entropy.data(), entropy.size());
  crypto_generichash_final(&state, out.data(), out.size());
  return out;
}

base::Result<std::string> seal(const UserKey& user_key, std::string_view bytes,
                               std::span<const std::uint8_t, 32> entropy) {
  std::string out(kNonceBytes + bytes.size() + kTagBytes, '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(out.data());
  if (!fill_random_bytes(std::span<std::uint8_t>(nonce, kNonceBytes)))
    return base::Result<std::string>::failure(kProtectionFailed);
  UserKey key = sealing_key(user_key, entropy);
  unsigned long long sealed_size = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + kNonceBytes, &sealed_size,
                                             reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                             nullptr, 0, nullptr, nonce, key.data());
  sodium_memzero(key.data(), key.size());
  out.resize(kNonceBytes + static_cast<std::size_t>(sealed_size));
  return out;
}

base::Result<std::string> open_sealed(const UserKey& user_key, std::string_view sealed,
                                      std::span<const std::uint8_t, 32> entropy) {
  if (sealed.size() < kNonceBytes + kTagBytes) return base::Result<std::string>::failure(kUnprotectFailed);
  const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
  std::string out(sealed.size() - kNonceBytes - kTagBytes, '\0');
  UserKey key = sealing_key(user_key, entropy);
  unsigned long long opened_size = 0;
  const int rc = crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(out.data()), &opened_size,
                                                            nullptr, nonce + kNonceBytes, sealed.size() - kNonceBytes,
                                                            nullptr, 0, nonce, key.data());
  sodium_memzero(key.data(), key.size());
  if (rc != 0) return base::Result<std::string>::failure(kUnprotectFailed);
  out.resize(static_cast<std::size_t>(opened_size));
  return out;
}

}  // namespace

base::Result<std::string> protect_local_secret(const fs::path& secret_folder, std::string_view bytes,
                                               std::span<const std::uint8_t, 32> entropy, SecretDirection direction) {
  const bool protecting = direction == SecretDirection::protect;
  const char* failure = protecting ? kProtectionFailed : kUnprotectFailed;
  if (!sodium_ready() || secret_folder.empty()) return base::Result<std::string>::failure(failure);
  // Only protecting may create the user key: without it nothing was ever
  // protected for this user. A key file that cannot be read is an I/O
  // error, not a damaged secret.
  std::optional<UserKey> user_key;
  if (protecting) {
    user_key = create_or_read_user_key(secret_folder);
  } else {
    auto read = read_user_key(secret_folder / kUserKeyFileName);
    if (!read) return base::Result<std::string>::failure(read.error());
    user_key = *read;
  }
  if (!user_key) return base::Result<std::string>::failure(failure);
  auto answer = protecting ? seal(*user_key, bytes, entropy) : open_sealed(*user_key, bytes, entropy);
  sodium_memzero(user_key->data(), user_key->size());
  return answer;
}

base::Result<fs::path> default_local_secret_folder() {
  auto root = roaming_app_data_root();
  if (!root) return root;
  return root.value() / "Marevo" / "local-secret";
}

}  // namespace platform
