/*
 * Takes one look at the feed, from its address to a staged program file. The feed is an envelope
 * holding a payload and a signature; the payload is parsed only once the signature over its
 * decoded bytes has been verified with the key from the settings. Target, expiry and version are
 * then checked in turn, and the program file is downloaded only for a newer release. Each step
 * returns at the first failure with its own sentence, so later steps can rely on the earlier ones.
 */
#include "updater/update_feed.hpp"

#include "base/ascii_text.hpp"
#include "base/base64.hpp"
#include "base/crypto_bytes.hpp"
#include "base/ed25519.hpp"
#include "platform/clock.hpp"
#include "platform/known_folders.hpp"
#include "updater/program_target.hpp"
#include "updater/release.hpp"
#include "updater/release_text.hpp"
#include "updater/staged_download.hpp"
#include "updater/update_download.hpp"

namespace updater {
namespace {

// Caps on what is fetched, in bytes: 65536 for the feed, 67108864 for the program file.
constexpr std::uint64_t kFeedLimit = 64 * 1024;
constexpr std::uint64_t kLargestProgram = 64 * 1024 * 1024;

FeedOutcome failed(std::string text) { return FeedError{std::move(text)}; }

// The variable's address when it names a ".json" document on the service
// host; otherwise the host's own feed.
std::string feed_address(const UpdateFeedContext& context, const UpdateService& service) {
  const std::string prefix = "https://" + service.authority + "/";
  const std::optional<std::string> given = context.environment("MAREVO_UPDATE_FEED");
  // A value that does not fit is ignored without an error. Since the program file is fetched from
  // the feed's own folder, this choice also decides where that file comes from.
  if (given && given->starts_with(prefix) && given->ends_with(".json") && given->find("..") == std::string::npos)
    return *given;
  return prefix + "latest.json";
}

// True for an empty text as well; the caller checks the length.
bool hex_digits(std::string_view text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// The url has to be exactly the file name derived from the version, because it is later joined to
// the feed's folder. The 64 digits are the 32 bytes of a SHA-256.
bool valid_artifact(const Artifact& artifact, std::string_view version) {
  return artifact.url == portable_file_name(version) && artifact.bytes >= 1 && artifact.bytes <= kLargestProgram &&
         artifact.sha256.size() == 64 && hex_digits(artifact.sha256);
}

}  // namespace

UpdateFeedContext system_update_feed_context(UpdateSettings settings, StagingPlace staging,
                                             std::shared_ptr<platform::StopFlag> stop) {
  // Filled by position: the order must follow the fields of UpdateFeedContext.
  return {
      std::move(settings), platform::make_system_https(),          platform::system_now, platform::environment_variable,
      std::move(stop),     platform::make_system_proxy_resolver(), std::move(staging)};
}

FeedOutcome check_update_feed(const UpdateFeedContext& context) {
  const std::optional<UpdateService> service = update_service(context.settings);
  if (!service) return failed("no update service in this build");

  const std::string feed_url = feed_address(context, *service);
  base::Result<std::string> feed = update_get_with_env_proxy(context, feed_url, kFeedLimit);
  if (!feed) return failed(feed.error());

  const std::optional<Envelope> envelope = read_envelope(*feed);
  if (!envelope) return failed("update feed is not valid JSON");
  if (envelope->format != kEnvelopeFormat) return failed("unknown update feed format");

  const std::optional<base::Bytes32> key = base::base64_decode_exact<32>(context.settings.verifying_key);
  if (!key || !base::ed25519_public_key_usable(*key)) return failed("bad built-in key");
  const std::optional<std::string> payload = base::base64_decode(base::trim(envelope->payload));
  if (!payload) return failed("bad payload");
  const std::optional<base::Bytes64> signature = base::base64_decode_exact<64>(base::trim(envelope->signature));
  if (!signature) return failed("bad signature");
  // The signature covers the decoded payload, not its base64 text. Nothing from the payload may be
  // used above this line.
  if (!base::ed25519_verify(*key, *signature, base::as_bytes(*payload))) return failed("update signature check failed");

  const std::optional<Release> release = read_release(*payload);
  if (!release) return failed("bad release data");
  if (release->app_id != context.settings.app_id || release->platform != kTargetPlatform ||
      release->arch != kTargetArch)
    return failed("update is for a different app or platform");
  const std::optional<std::int64_t> expires_at = parse_rfc3339_utc(release->expires_at);
  if (!expires_at) return failed("bad expiry");
  // A release is still accepted in the very second it expires. As this comes before the version
  // check, an expired feed is a failure even when it offers nothing newer.
  if (*expires_at < unix_time_secs(context.clock())) return failed("update feed has expired");
  const std::optional<VersionTriple> offered = parse_version_triple(release->version);
  if (!offered) return failed("bad version");
  const std::optional<VersionTriple> running = parse_version_triple(context.settings.version);
  if (!running) return failed("bad current version");
  // Compared as numbers, so 0.1.10 is newer than 0.1.9. The same or an older version counts as up
  // to date, which also means a feed cannot bring a downgrade.
  if (!(*offered > *running)) return UpToDate{};

  if (!release->portable) return failed("release has no portable build");
  const Artifact& artifact = *release->portable;
  if (!valid_artifact(artifact, release->version)) return failed("release file description is invalid");
  const std::size_t last_slash = feed_url.rfind('/');
  if (last_slash == std::string::npos) return failed("invalid feed URL");
  // A feed at "beta/latest.json" on the host has its program file looked up under "beta/".
  const std::string file_url = feed_url.substr(0, last_slash) + "/" + artifact.url;

  // The size and digest the download is held to come from the signed payload.
  base::Result<StagedFile> file = download_staged(context, file_url, artifact);
  if (!file) return failed(file.error());
  // The expiry goes along because the installation may wait long enough for it to pass. The file
  // lasts only as long as some copy of its handle, unless it is kept.
  return StagedUpdate{release->version, std::move(file.value()), *expires_at};
}

}  // namespace updater
