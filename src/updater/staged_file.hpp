#pragma once
// The verified release on disk beside the running program, under
// ".update", from its download to its installation. Copies share it; the
// last one to go deletes the file unless the installation took it, so a
// release the user declined, one that expired or one the program quit
// over leaves nothing behind.
#include <filesystem>
#include <functional>
#include <memory>

namespace updater {

class StagedFile {
 public:
  StagedFile() = default;
  StagedFile(std::filesystem::path path, std::function<void(const std::filesystem::path&)> discard);

  // Empty for none.
  const std::filesystem::path& path() const;
  // The file's name now belongs to the program: it is not deleted.
  void keep() const;

  bool operator==(const StagedFile& other) const { return path() == other.path(); }

 private:
  struct Held {
    std::filesystem::path path;
    std::function<void(const std::filesystem::path&)> discard;
    bool kept = false;
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held();
  };
  std::shared_ptr<Held> held_;
};

}  // namespace updater
