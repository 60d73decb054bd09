#pragma once
// What one look at the update feed comes to: nothing newer, a verified
// release written beside the program until it is installed, or the one
// sentence that says why the look failed.
#include <cstdint>
#include <string>
#include <variant>

#include "updater/staged_file.hpp"

namespace updater {

struct UpToDate {
  bool operator==(const UpToDate&) const = default;
};

struct StagedUpdate {
  std::string version;          // the release's own text, e.g. "0.1.3"
  StagedFile file;              // the whole verified program file, under ".update"
  std::int64_t expires_at = 0;  // Unix seconds
  bool operator==(const StagedUpdate&) const = default;
};

struct FeedError {
  std::string text;  // an English sentence, logged as it is
  bool operator==(const FeedError&) const = default;
};

using FeedOutcome = std::variant<UpToDate, StagedUpdate, FeedError>;

}  // namespace updater
