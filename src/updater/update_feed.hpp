#pragma once
// One look at the update feed: fetch the signed release description,
// check its signature, its target, expiry and version, then fetch the
// program file it names and check its size, digest and header.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/result.hpp"
#include "platform/https.hpp"
#include "platform/known_folders.hpp"
#include "platform/program_files.hpp"
#include "platform/stop_flag.hpp"
#include "platform/system_proxy.hpp"
#include "updater/staged_update.hpp"
#include "updater/update_settings.hpp"

namespace updater {

// Where a release is written as it downloads: beside the running program,
// under ".update".
struct StagingPlace {
  // The running program's file, as it was read at start.
  base::Result<std::filesystem::path> program = base::Result<std::filesystem::path>::failure("unknown");
  platform::ProgramFiles files;
};

// Everything a check depends on; tests give their own.
struct UpdateFeedContext {
  UpdateSettings settings;
  std::shared_ptr<platform::Https> https;
  std::function<std::chrono::system_clock::time_point()> clock;
  platform::EnvironmentLookup environment;
  // Raised when the program stops: a transfer under way gives up. Null: never.
  std::shared_ptr<platform::StopFlag> stop;
  // The system's proxy, asked for the direct attempt. Null: straight.
  std::shared_ptr<platform::ProxyResolver> proxies{};
  StagingPlace staging{};
};

// The program's own: the system's HTTPS, clock, environment and proxy.
UpdateFeedContext system_update_feed_context(UpdateSettings settings, StagingPlace staging,
                                             std::shared_ptr<platform::StopFlag> stop = nullptr);

// Up to date, a verified staged update, or the sentence saying why not.
// Only a verified release is left on disk, as its staged file; retries
// nothing.
FeedOutcome check_update_feed(const UpdateFeedContext& context);

}  // namespace updater
