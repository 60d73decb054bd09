#pragma once
// The release's program file, downloaded straight into ".update" beside
// the running program and hashed on its way there, so that it is never
// held in memory; its size, digest and header are checked before anything
// renames or runs it.
#include <string_view>

#include "base/result.hpp"
#include "updater/release.hpp"
#include "updater/staged_file.hpp"
#include "updater/update_feed.hpp"

namespace updater {

// The verified staged file, or the sentence saying why not; a failure
// leaves no staged file.
base::Result<StagedFile> download_staged(const UpdateFeedContext& context, std::string_view url,
                                         const Artifact& artifact);

}  // namespace updater
