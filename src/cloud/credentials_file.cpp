#include "cloud/credentials_file.hpp"

#include <sodium.h>

#include <optional>
#include <string>

#include "base/strict_json.hpp"
#include "platform/files.hpp"
#include "platform/local_secret.hpp"

namespace cloud {

namespace {

// Plain text of the record holds the session secret: wiped once used.
struct WipedText {
  std::string text;
  ~WipedText() {
    if (!text.empty()) sodium_memzero(text.data(), text.size());
  }
};

base::Result<Credentials> unavailable() { return base::Result<Credentials>::failure(kCloudStorageUnavailable); }

base::Result<Credentials> fresh_credentials(const CredentialsFile& file) {
  std::array<std::uint8_t, 16> bytes{};
  if (!file.random || !file.random(bytes)) return unavailable();
  Credentials fresh;
  fresh.device_id = device_id_from_bytes(bytes);
  if (!save_credentials(file, fresh)) return unavailable();
  return fresh;
}

}  // namespace

base::Result<Credentials> load_credentials(const CredentialsFile& file) {
  auto stored = platform::read_file_limited(file.path, kMaxCredentialsFileBytes);
  if (!stored) return unavailable();
  if (!stored->has_value()) return fresh_credentials(file);
  if (!file.secret_folder) return unavailable();
  auto opened = platform::protect_local_secret(file.secret_folder.value(), **stored, file.entropy,
                                               platform::SecretDirection::unprotect);
  if (!opened) return unavailable();
  WipedText plain{std::move(opened.value())};
  std::optional<base::Json> json = base::parse_strict_json(plain.text);
  if (!json) return unavailable();
  auto credentials = read_credentials(*json);
  if (!credentials) return unavailable();
  return credentials;
}

base::Status save_credentials(const CredentialsFile& file, const Credentials& credentials) {
  const auto failed = [] { return base::Status::failure(kCloudStorageUnavailable); };
  if (!file.secret_folder) return failed();
  WipedText plain{credentials_json(credentials)};
  auto sealed = platform::protect_local_secret(file.secret_folder.value(), plain.text, file.entropy,
                                               platform::SecretDirection::protect);
  if (!sealed || sealed->size() > kMaxCredentialsFileBytes) return failed();
  if (!platform::write_file_atomically(file.path, sealed.value(), platform::LinkPolicy::follow_to_own_file))
    return failed();
  return base::Status::success();
}

}  // namespace cloud
