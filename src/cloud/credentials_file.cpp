#include "cloud/credentials_file.hpp"

#include <sodium.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <string>

#include "base/report.hpp"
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

// Every cloud call loads the file again while it cannot be read: the
// same trouble is said once, until another one or a good read.
void report_once(const std::string& line) {
  static std::mutex mutex;
  static std::string last;
  std::lock_guard<std::mutex> lock(mutex);
  if (line == last) return;
  last = line;
  if (!line.empty()) base::report_error(line);
}

// A file that is not ours to read (a FIFO, a folder, a link the settings
// rule does not follow) is left where it is: it answers unavailable and
// blocks nothing.
base::Result<Credentials> refuse_in_place(const CredentialsFile& file, const std::string& reason) {
  report_once(file.path.string() + " cannot be used for the cloud account (" + reason + "); it is left as it is");
  return unavailable();
}

// A file that cannot be opened or read as ours is moved aside, so the
// next load starts a fresh record and a sign-in can store its session.
base::Result<Credentials> move_aside(const CredentialsFile& file, const std::string& reason) {
  auto aside = platform::move_aside_unreadable(file.path);
  if (!aside)
    report_once(file.path.string() + " could not be read (" + reason + ") nor moved aside: " + aside.error());
  else
    report_once(file.path.string() + " could not be read (" + reason + "); it was kept as " + aside->string() +
                " and the cloud account starts afresh");
  return unavailable();
}

// The file's bytes opened and read as the record; the reason otherwise,
// and whether the file itself is to blame.
struct Opened {
  base::Result<Credentials> credentials = unavailable();
  std::string reason;
  bool not_ours = false;
};

Opened open_record(const CredentialsFile& file, const std::string& stored) {
  auto opened = platform::protect_local_secret(file.secret_folder.value(), stored, file.entropy,
                                               platform::SecretDirection::unprotect);
  if (!opened) {
    // The key's own trouble is no fault of the file: it may read again.
    const bool not_sealed_for_us = opened.error() == platform::kUnprotectFailed;
    return {unavailable(), not_sealed_for_us ? "not sealed for this user here" : opened.error(), not_sealed_for_us};
  }
  WipedText plain{std::move(opened.value())};
  std::optional<base::Json> json = base::parse_strict_json(plain.text);
  if (!json) return {unavailable(), "not a credentials record", true};
  auto credentials = read_credentials(*json);
  if (!credentials) return {unavailable(), "not a credentials record", true};
  return {std::move(credentials), "", false};
}

}  // namespace

base::Result<Credentials> load_credentials(const CredentialsFile& file) {
  // A link is followed only where the writer would follow it.
  if (auto link = platform::link_allowed(file.path, platform::LinkPolicy::follow_to_own_file); !link)
    return refuse_in_place(file, link.error());
  int error_number = 0;
  auto stored = platform::read_file_limited(file.path, kMaxCredentialsFileBytes, {.error_number = &error_number});
  if (!stored) {
    // A folder, a FIFO, a device; a socket cannot even be opened.
    if (error_number == EISDIR || error_number == EINVAL || error_number == ENXIO)
      return refuse_in_place(file, stored.error());
    return move_aside(file, stored.error());
  }
  if (!stored->has_value()) return fresh_credentials(file);
  if (!file.secret_folder) return unavailable();
  Opened opened = open_record(file, **stored);
  if (opened.not_ours) return move_aside(file, opened.reason);
  if (!opened.credentials) {
    report_once(file.path.string() + " could not be opened: " + opened.reason);
    return unavailable();
  }
  report_once("");
  return std::move(opened.credentials);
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
