// One look at the update feed that finds a 64 MiB release, through the
// system's HTTPS against the fake update service on 127.0.0.1: signature,
// download, size, digest and header checks. In the same run and turn
// about: the check as it is (the file streamed into its staged file and
// hashed on the way, then flushed to disk), the download as it was before
// (the body held in memory, hashed by libsodium's portable SHA-256 and
// copied once more for the staged update), and the curl program fetching
// the same file to a file. Counters: MiB/s over each (medians), the
// ratios to curl, how far this process's peak memory grew for each, and
// curl's own peak memory.
#include <benchmark/benchmark.h>
#include <sodium.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "base/ascii_text.hpp"
#include "base/crypto_bytes.hpp"
#include "base/hex.hpp"
#include "peak_memory.hpp"
#include "platform/clock.hpp"
#include "platform/program_files.hpp"
#include "support/fake_update_feed.hpp"
#include "support/files.hpp"
#include "support/scratch_folder.hpp"
#include "updater/update_download.hpp"
#include "updater/update_feed.hpp"

namespace {

constexpr std::uint64_t kProgramBytes = 64 * 1024 * 1024;
constexpr double kMiB = 1024.0 * 1024.0;
using Clock = std::chrono::steady_clock;

struct Bench {
  Bench() {
    platform::start_https();
    if (sodium_init() < 0) std::abort();
    served = fake.route("GET /Marevo-0.1.3-portable", {{"elf", kProgramBytes}});
    fake.publish_release(kProgramBytes, kProgramBytes);
    origin = "https://127.0.0.1:" + std::to_string(fake.port());
    test_support::write_bytes(program, "running program");
    context.settings = {origin, fake.public_key(), fake.ca_file(), "app.marevo.aquarium", "0.1.2"};
    context.https = platform::make_system_https();
    context.clock = platform::system_now;
    context.environment = [](const std::string&) { return std::nullopt; };
    context.staging = {program, platform::system_program_files()};
  }
  test_support::FakeUpdateFeed fake;
  test_support::ServedBody served;
  std::string origin;
  test_support::ScratchFolder folder{"marevo-update-bench"};
  std::filesystem::path program = folder / "marevo";
  updater::UpdateFeedContext context;
};

double median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
  std::nth_element(samples.begin(), middle, samples.end());
  return *middle;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The whole check as the program runs it; false when it staged nothing.
bool check_now(Bench& bench) {
  const updater::FeedOutcome outcome = updater::check_update_feed(bench.context);
  return std::holds_alternative<updater::StagedUpdate>(outcome);
}

// The download as it was: held whole, hashed by libsodium's portable code,
// then copied into the staged update's bytes.
bool download_before(Bench& bench) {
  base::Result<std::string> file =
      updater::update_get_with_env_proxy(bench.context, bench.origin + "/Marevo-0.1.3-portable", kProgramBytes);
  if (!file || file->size() != kProgramBytes) return false;
  std::uint8_t digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const std::uint8_t*>(file->data()), file->size());
  base::Bytes32 bytes32{};
  std::copy(std::begin(digest), std::end(digest), bytes32.begin());
  if (!base::equal_ignoring_case(base::hex_lower_32(bytes32), bench.served.sha256)) return false;
  std::vector<std::uint8_t> staged(file->begin(), file->end());
  benchmark::DoNotOptimize(staged.data());
  return true;
}

// curl fetching the same file to a file; its peak memory in KiB, or -1.
long curl_fetch(Bench& bench) {
  const std::string url = bench.origin + "/Marevo-0.1.3-portable";
  const std::string out = (bench.folder / "curl-copy").string();
  const std::string ca = bench.fake.ca_file();
  const pid_t child = ::fork();
  if (child == 0) {
    ::execlp("curl", "curl", "-sS", "--fail", "--cacert", ca.c_str(), "-o", out.c_str(), url.c_str(),
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (child < 0) return -1;
  int status = 0;
  struct rusage usage {};
  if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  std::error_code ec;
  if (std::filesystem::file_size(out, ec) != kProgramBytes) return -1;
  return usage.ru_maxrss;
}

void BM_UpdateFeed64MiB(benchmark::State& state) {
  static Bench bench;
  std::vector<double> now_mibs, before_mibs, curl_mibs;
  long now_growth = 0, before_growth = 0, curl_peak = 0;
  for (auto _ : state) {
    long base = bench_support::reset_peak_rss_kib();
    auto start = Clock::now();
    if (!check_now(bench)) return state.SkipWithError("the check staged nothing");
    now_mibs.push_back(kProgramBytes / kMiB / seconds_since(start));
    now_growth = std::max(now_growth, bench_support::peak_rss_kib() - base);

    base = bench_support::reset_peak_rss_kib();
    start = Clock::now();
    if (!download_before(bench)) return state.SkipWithError("the download as it was failed");
    before_mibs.push_back(kProgramBytes / kMiB / seconds_since(start));
    before_growth = std::max(before_growth, bench_support::peak_rss_kib() - base);

    start = Clock::now();
    const long peak = curl_fetch(bench);
    if (peak < 0) return state.SkipWithError("curl could not fetch the file");
    curl_mibs.push_back(kProgramBytes / kMiB / seconds_since(start));
    curl_peak = std::max(curl_peak, peak);
  }
  const double now = median(now_mibs), before = median(before_mibs), curl = median(curl_mibs);
  state.counters["now_MiBps"] = now;
  state.counters["before_MiBps"] = before;
  state.counters["curl_MiBps"] = curl;
  state.counters["now_per_curl"] = curl > 0 ? now / curl : 0;
  state.counters["before_per_curl"] = curl > 0 ? before / curl : 0;
  state.counters["now_growth_kib"] = static_cast<double>(now_growth);
  state.counters["before_growth_kib"] = static_cast<double>(before_growth);
  state.counters["curl_peak_kib"] = static_cast<double>(curl_peak);
}
BENCHMARK(BM_UpdateFeed64MiB)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

}  // namespace
