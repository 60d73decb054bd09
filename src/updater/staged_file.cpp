#include "updater/staged_file.hpp"

#include <utility>

namespace updater {

StagedFile::Held::~Held() {
  if (!kept && discard) discard(path);
}

StagedFile::StagedFile(std::filesystem::path path, std::function<void(const std::filesystem::path&)> discard)
    : held_(std::make_shared<Held>()) {
  // Filled in place: a copy of a Held would delete the file as it goes.
  held_->path = std::move(path);
  held_->discard = std::move(discard);
}

const std::filesystem::path& StagedFile::path() const {
  static const std::filesystem::path none;
  return held_ ? held_->path : none;
}

void StagedFile::keep() const {
  if (held_) held_->kept = true;
}

}  // namespace updater
