#pragma once
// A vault in a folder of the test's own: its own per-user key folder, a
// fixed machine identity and the system generator, so nothing outside the
// folder is read or written.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "economy/brush_vault/ink_rules.hpp"
#include "economy/closed_vault/closed_vault.hpp"
#include "economy/closed_vault/sealed_catalog.hpp"
#include "platform/random_bytes.hpp"

namespace test_support {

// `root` stands for LOCALAPPDATA; none leaves the vault without a folder.
inline std::unique_ptr<closed_vault::ClosedVault> make_test_vault(std::optional<std::filesystem::path> root,
                                                                  const std::filesystem::path& secret_folder) {
  auto directory = root ? base::Result<std::filesystem::path>(*root / closed_vault::kVaultFolder)
                        : base::Result<std::filesystem::path>::failure(closed_vault::kVaultDirectoryUnavailable);
  return std::unique_ptr<closed_vault::ClosedVault>(new closed_vault::ClosedVault{
      .directory = std::move(directory),
      .account = std::nullopt,
      .secret_folder = secret_folder,
      .machine_id = [] { return base::Result<std::string>(std::string("5f1c0e2a9b7d4e6f8a3b2c1d0e9f8a7b")); },
      .random = platform::fill_random_bytes,
      .ink_id = brush_vault::catalog_ink_id,
      .catalog = closed_vault::embedded_catalog_texts(),
  });
}

// Hands out the scripted 32-bit values, little-endian, four bytes at a time;
// fails once they run out, so a test sees every draw it did not expect.
class ScriptedRandom {
 public:
  explicit ScriptedRandom(std::vector<std::uint32_t> values) : state_(std::make_shared<State>()) {
    for (std::uint32_t v : values)
      for (int i = 0; i < 4; ++i) state_->bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  closed_vault::RandomSource source() const {
    return [s = state_](std::span<std::uint8_t> out) {
      if (s->bytes.size() < out.size()) return false;
      for (auto& b : out) {
        b = s->bytes.front();
        s->bytes.pop_front();
      }
      return true;
    };
  }
  std::size_t left() const { return state_->bytes.size(); }

 private:
  struct State {
    std::deque<std::uint8_t> bytes;
  };
  std::shared_ptr<State> state_;
};

}  // namespace test_support
