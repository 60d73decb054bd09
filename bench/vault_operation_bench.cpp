// One vault operation as the pages cause it: load and verify the vault file,
// apply a brush action, save it again, in a scratch folder. Beside it, in
// the same run and turn about: the same cycle doing all the work it did
// before the seal and the keys were read once (the seal checked on every
// operation, the keys read by the load and again by the save, the signing
// key pair derived by each), and the floor any safe save pays, a bare
// write of as many bytes to a fresh file, its fsync and its rename over
// the target in the same folder. The counters are the medians of the
// three, in microseconds, and the ratios to the bare write.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/ed25519.hpp"
#include "base/hmac_sha256.hpp"
#include "economy/brush_vault/brush_actions.hpp"
#include "economy/brush_vault/ink_rules.hpp"
#include "economy/closed_vault/inventory.hpp"
#include "economy/closed_vault/vault_file.hpp"
#include "support/ink_catalog.hpp"
#include "support/scratch_folder.hpp"
#include "support/vault_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
  std::nth_element(samples.begin(), middle, samples.end());
  return *middle;
}

double micros_since(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// What write_file_atomically does at the least: false on any failure.
bool bare_replace(const fs::path& folder, const std::string& bytes) {
  const fs::path temp = folder / ".bare.tmp";
  const fs::path target = folder / "bare";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  return ok && ::rename(temp.c_str(), target.c_str()) == 0;
}

// The cycle of apply_vault_operation doing everything afresh: the seal
// checked on a copy of the texts (so never the checked embedded ones),
// nothing the load read handed to the save, no signing key kept, the
// signature of every file read checked in full.
base::Status operation_doing_everything_twice(closed_vault::ClosedVault& vault,
                                              const closed_vault::CatalogTexts& copied_texts,
                                              const brush_vault::BrushAction& action) {
  auto session = vault.session.lock();
  auto catalog = closed_vault::check_catalog_seal(copied_texts);
  if (!catalog) return base::Status::failure(catalog.error());
  auto path = closed_vault::vault_file_path(vault);
  if (!path) return base::Status::failure(path.error());
  session->signing.reset();
  session->checked_file.reset();
  auto cache = closed_vault::load_closed_vault(vault, *session, path.value(), catalog.value());
  if (!cache) return base::Status::failure(cache.error());
  // The signature check tested its own key's group too.
  benchmark::DoNotOptimize(base::ed25519_public_key_usable(session->signing->public_key));
  closed_vault::LocalInventory inventory = closed_vault::default_local_inventory(cache.value());
  auto outcome = brush_vault::apply_brush_action(brush_vault::ink_rules(), vault.random, inventory, action);
  if (!outcome) return base::Status::failure(outcome.error());
  session->signing.reset();
  auto saved = closed_vault::save_closed_vault(vault, *session, path.value(), catalog.value(), cache->snapshot,
                                               std::move(inventory));
  if (!saved) return base::Status::failure(saved.error());
  return base::Status::success();
}

void BM_VaultOperation(benchmark::State& state) {
  test_support::provide_embedded_ink_catalog();
  const test_support::ScratchFolder home("marevo-vault-bench");
  auto vault = test_support::make_test_vault(home / "local", home / "secret");
  // A bag of every ink, so the file is the size of a well-used vault.
  brush_vault::MigrateBag bag;
  for (const auto& ink : brush_vault::ink_rules().inks) bag.ink[ink.id] = 500000;
  if (!brush_vault::apply_vault_operation(*vault, bag)) state.SkipWithError("the first save failed");
  std::error_code ec;
  const auto file_bytes = fs::file_size(home / "local" / closed_vault::kVaultFolder / "offline.vault", ec);
  const std::string same_size(ec ? 0 : file_bytes, 'x');
  const fs::path bare_folder = home / "bare";
  fs::create_directories(bare_folder);

  const closed_vault::CatalogTexts embedded = closed_vault::embedded_catalog_texts();
  const std::string digests(embedded.digests), metadata(embedded.metadata);
  const closed_vault::CatalogTexts copied_texts{digests, metadata};

  const brush_vault::BrushAction spend = brush_vault::SpendInk{{{"t2_neon_cyan", 1}}};
  std::vector<double> vault_us, before_us, bare_us;
  for (auto _ : state) {
    const auto before_start = Clock::now();
    if (auto done = operation_doing_everything_twice(*vault, copied_texts, spend); !done) {
      state.SkipWithError(done.error().c_str());
      break;
    }
    before_us.push_back(micros_since(before_start));
    const auto start = Clock::now();
    auto result = brush_vault::apply_vault_operation(*vault, spend);
    vault_us.push_back(micros_since(start));
    if (!result) {
      state.SkipWithError(result.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(result);
    const auto bare_start = Clock::now();
    if (!bare_replace(bare_folder, same_size)) {
      state.SkipWithError("the bare write failed");
      break;
    }
    bare_us.push_back(micros_since(bare_start));
  }
  const double vault_median = median(vault_us), before_median = median(before_us), bare_median = median(bare_us);
  state.counters["file_bytes"] = static_cast<double>(same_size.size());
  state.counters["vault_us"] = vault_median;
  state.counters["before_us"] = before_median;
  state.counters["bare_us"] = bare_median;
  state.counters["ratio"] = bare_median > 0 ? vault_median / bare_median : 0;
  state.counters["before_ratio"] = bare_median > 0 ? before_median / bare_median : 0;
}
BENCHMARK(BM_VaultOperation)->Unit(benchmark::kMicrosecond)->Iterations(400)->Repetitions(5);

// The file's own hashing in one save and one load of a vault the size of
// the one above (2,114 bytes): the keystream both ways, the HMAC tag both
// ways. "before": libsodium's portable SHA-256 and HMAC, as the vault used
// until now; "now": the SHA-256 and HMAC of base/, on OpenSSL's code. The
// bytes are checked to be the same.
void BM_VaultHashing(benchmark::State& state) {
  if (sodium_init() < 0) return state.SkipWithError("no libsodium");
  std::string file(2114, 'v');
  closed_vault::Key32 key{};
  key.fill(7);
  std::array<std::uint8_t, 16> nonce{};
  auto sodium_keystream = [&](std::span<std::uint8_t> data) {
    std::array<std::uint8_t, 56> input{};
    std::memcpy(input.data(), key.data(), 32);
    std::memcpy(input.data() + 32, nonce.data(), 16);
    for (std::size_t offset = 0, block = 0; offset < data.size(); offset += 32, ++block) {
      for (int b = 0; b < 8; ++b) input[48 + b] = static_cast<std::uint8_t>(std::uint64_t{block} >> (56 - 8 * b));
      std::uint8_t stream[32];
      crypto_hash_sha256(stream, input.data(), input.size());
      const std::size_t n = std::min<std::size_t>(32, data.size() - offset);
      for (std::size_t k = 0; k < n; ++k) data[offset + k] ^= stream[k];
    }
  };
  auto sodium_tag = [&](std::span<const std::uint8_t> data) {
    base::Bytes32 tag{};
    crypto_auth_hmacsha256_state hmac;
    crypto_auth_hmacsha256_init(&hmac, key.data(), key.size());
    crypto_auth_hmacsha256_update(&hmac, data.data(), data.size());
    crypto_auth_hmacsha256_final(&hmac, tag.data());
    return tag;
  };
  auto bytes = [&] { return std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(file.data()), file.size()); };
  std::vector<double> before_us, now_us;
  for (auto _ : state) {
    const std::string original = file;
    auto start = Clock::now();
    for (int way = 0; way < 2; ++way) {
      sodium_keystream(bytes());
      benchmark::DoNotOptimize(sodium_tag(bytes()));
    }
    before_us.push_back(micros_since(start));
    const base::Bytes32 before_tag = sodium_tag(bytes());
    start = Clock::now();
    for (int way = 0; way < 2; ++way) {
      closed_vault::apply_vault_keystream(bytes(), key, nonce);
      benchmark::DoNotOptimize(base::hmac_sha256(key, bytes()));
    }
    now_us.push_back(micros_since(start));
    if (file != original || base::hmac_sha256(key, bytes()) != before_tag) return state.SkipWithError("other bytes");
    sodium_keystream(bytes());
    closed_vault::apply_vault_keystream(bytes(), key, nonce);
    if (file != original) return state.SkipWithError("another keystream");
  }
  state.counters["before_us"] = median(before_us);
  state.counters["now_us"] = median(now_us);
}
BENCHMARK(BM_VaultHashing)->Unit(benchmark::kMicrosecond)->Iterations(400)->Repetitions(3);

}  // namespace
