#include "updater/staged_download.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/ascii_text.hpp"
#include "base/hex.hpp"
#include "updater/background_sha256.hpp"
#include "updater/install_update.hpp"
#include "updater/program_target.hpp"
#include "updater/update_download.hpp"

namespace updater {

base::Result<StagedFile> download_staged(const UpdateFeedContext& context, std::string_view url,
                                         const Artifact& artifact) {
  using Staged = base::Result<StagedFile>;
  const StagingPlace& place = context.staging;
  if (!place.program) return Staged::failure(place.program.error());
  const std::filesystem::path& program = place.program.value();
  // Whoever may write in the folder could swap the file before it runs.
  if (base::Status folder = place.files.check_private_folder(program.parent_path()); !folder)
    return Staged::failure(folder.error());
  const std::filesystem::path staged = staged_path_of(program);
  // What an earlier run left there, a link included, is deleted itself;
  // the new file is then created where nothing is.
  if (place.files.exists(staged)) (void)place.files.remove(staged);
  base::Result<platform::NewFile> created = place.files.create_new(staged, program);
  if (!created) return Staged::failure(created.error());
  // From here on, any way out but success deletes the file.
  StagedFile held(staged, [remove = place.files.remove](const std::filesystem::path& p) { (void)remove(p); });
  platform::NewFile& file = created.value();

  BackgroundSha256 digest;
  std::uint64_t received = 0;
  std::array<std::uint8_t, 4> head{};
  const BodySink sink = [&](std::span<const std::uint8_t> piece) {
    // The transport keeps to the limit already; nothing is written past it
    // even if one did not.
    if (piece.size() > artifact.bytes - received) return base::Status::failure("update download exceeds limit");
    if (received < head.size())
      std::memcpy(head.data() + received, piece.data(), std::min<std::size_t>(piece.size(), head.size() - received));
    received += piece.size();
    digest.update(piece);
    return file.write(piece);
  };
  if (base::Status streamed = update_stream_with_env_proxy(context, url, artifact.bytes, sink); !streamed)
    return Staged::failure(streamed.error());
  if (received != artifact.bytes)
    return Staged::failure("download size mismatch (" + std::to_string(received) +
                           " != " + std::to_string(artifact.bytes) + ")");
  if (!base::equal_ignoring_case(base::hex_lower_32(digest.finish()), artifact.sha256))
    return Staged::failure("download checksum mismatch");
  if (!looks_like_program(std::span<const std::uint8_t>(head.data(), std::min<std::uint64_t>(received, head.size()))))
    return Staged::failure(std::string(kNotAProgram));
  if (base::Status finished = file.finish(); !finished) return Staged::failure(finished.error());
  return held;
}

}  // namespace updater
