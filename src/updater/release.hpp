#pragma once
// The feed document and the release description signed inside it, read
// strictly: every required key present with its type, other keys ignored.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace updater {

inline constexpr std::string_view kEnvelopeFormat = "quillmoss-release-v1";

struct Envelope {
  std::string format;
  std::string payload;    // standard base64 of the release's JSON text
  std::string signature;  // standard base64 of 64 bytes
};

struct Artifact {
  std::string url;  // a file name beside the feed
  std::uint64_t bytes = 0;
  std::string sha256;  // 64 hexadecimal digits, either case
};

struct Release {
  std::string app_id;
  std::string platform;
  std::string arch;
  std::string version;
  std::string expires_at;
  std::optional<Artifact> portable;
  std::optional<std::string> min_version;  // read and otherwise unused
};

std::optional<Envelope> read_envelope(std::string_view text);
std::optional<Release> read_release(std::string_view text);

}  // namespace updater
