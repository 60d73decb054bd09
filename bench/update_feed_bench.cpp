// One look at the update feed that finds a 64 MiB release, through the
// system's HTTPS against the fake update service on 127.0.0.1: signature,
// download, size, digest and header checks. In the same run and turn
// about: the check as it is (the file streamed into its staged file and
// hashed on its own thread on the way, then flushed to disk), the download
// as it was before (the body held in memory, hashed by libsodium's
// portable SHA-256 and copied once more for the staged update), and the
// curl program fetching the same file to a file, plain and with an fsync
// of its file after it (as the staged file needs). Counters: MiB/s over
// each (medians), the ratios to curl, how far this process's peak memory
// grew for each, curl's own peak memory, and the streamed download's
// phases with the hashing on the receiving thread ("serial_") and on its
// own ("thread_"), beside the feed document's own fetch.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "base/ascii_text.hpp"
#include "base/crypto_bytes.hpp"
#include "base/hex.hpp"
#include "base/sha256.hpp"
#include "peak_memory.hpp"
#include "platform/clock.hpp"
#include "platform/program_files.hpp"
#include "support/fake_update_feed.hpp"
#include "support/files.hpp"
#include "support/scratch_folder.hpp"
#include "updater/background_sha256.hpp"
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

// The whole check as the program runs it, in seconds; -1 when it staged
// nothing. The staged file is deleted once the clock has stopped, as
// curl's copy is deleted before its clock starts.
double check_now(Bench& bench) {
  const auto start = Clock::now();
  const updater::FeedOutcome outcome = updater::check_update_feed(bench.context);
  const double seconds = seconds_since(start);
  return std::holds_alternative<updater::StagedUpdate>(outcome) ? seconds : -1;
}

// The signed feed document alone, the check's first request; seconds or -1.
double feed_alone(Bench& bench) {
  const auto start = Clock::now();
  const base::Result<std::string> feed =
      updater::update_get_with_env_proxy(bench.context, bench.origin + "/latest.json", 64 * 1024);
  return feed ? seconds_since(start) : -1;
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

// Where the streamed download's time goes, phase by phase: the same
// request the check sends, its body hashed and written into a private new
// file as the staged download does, each step timed on its own. With
// base::Sha256Stream the hashing holds up the receiving thread (the
// streamed download as it first landed); with updater::BackgroundSha256
// the receiving thread only copies each piece into the hasher's ring
// ("hash": the copy and any wait for room), and the hash's tail is waited
// for at the end.
struct Phases {
  double first_byte = 0, body = 0, hash = 0, write = 0, hash_tail = 0, fsync = 0, total = 0;
  std::size_t pieces = 0;
};

template <class Digest>
bool download_phases(Bench& bench, Phases& out) {
  const std::filesystem::path path = bench.folder / "phases-copy";
  std::filesystem::remove(path);
  base::Result<platform::NewFile> created = bench.context.staging.files.create_new(path, bench.program);
  if (!created) return false;
  platform::NewFile& file = created.value();
  Digest digest;
  std::uint64_t received = 0;
  Clock::time_point first{}, last{};
  const auto start = Clock::now();
  bool written = true;
  const updater::BodySink sink = [&](std::span<const std::uint8_t> piece) {
    const auto arrived = Clock::now();
    if (received == 0) first = arrived;
    received += piece.size();
    ++out.pieces;
    digest.update(piece);
    const auto hashed = Clock::now();
    written = written && file.write(piece).ok();
    last = Clock::now();
    out.hash += std::chrono::duration<double>(hashed - arrived).count();
    out.write += std::chrono::duration<double>(last - hashed).count();
    return base::Status::success();
  };
  const std::string url = bench.origin + "/Marevo-0.1.3-portable";
  if (!updater::update_stream_with_env_proxy(bench.context, url, kProgramBytes, sink) || !written ||
      received != kProgramBytes)
    return false;
  const auto tail = Clock::now();
  const bool matches = base::equal_ignoring_case(base::hex_lower_32(digest.finish()), bench.served.sha256);
  const auto flushed = Clock::now();
  if (!file.finish()) return false;
  out.first_byte = std::chrono::duration<double>(first - start).count();
  out.body = std::chrono::duration<double>(last - first).count();
  out.hash_tail = std::chrono::duration<double>(flushed - tail).count();
  out.fsync = seconds_since(flushed);
  out.total = seconds_since(start);
  return matches;
}

// curl fetching the same file to a file: its peak memory in KiB (-1 when
// it failed), its own time to the first byte, and how long an fsync of
// its file takes after it, which the staged file needs and curl skips.
struct CurlRun {
  long peak_kib = -1;
  double seconds = 0, first_byte = 0, fsync = 0;  // seconds: from the start to its exit
};

CurlRun curl_fetch(Bench& bench) {
  const std::string url = bench.origin + "/Marevo-0.1.3-portable";
  const std::string out = (bench.folder / "curl-copy").string();
  const std::string timing = (bench.folder / "curl-timing").string();
  const std::string ca = bench.fake.ca_file();
  std::filesystem::remove(out);
  const auto started = Clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const int written = ::open(timing.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (written >= 0) ::dup2(written, 1);
    ::execlp("curl", "curl", "-sS", "--fail", "--cacert", ca.c_str(), "-w", "%{time_starttransfer}", "-o", out.c_str(),
             url.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  CurlRun run;
  if (child < 0) return run;
  int status = 0;
  struct rusage usage {};
  if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return run;
  run.seconds = seconds_since(started);
  std::error_code ec;
  if (std::filesystem::file_size(out, ec) != kProgramBytes) return run;
  const auto start = Clock::now();
  const int fd = ::open(out.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) return run;
  ::close(fd);
  run.fsync = seconds_since(start);
  run.first_byte = std::strtod(test_support::read_bytes(timing).c_str(), nullptr);
  run.peak_kib = usage.ru_maxrss;
  return run;
}

void BM_UpdateFeed64MiB(benchmark::State& state) {
  static Bench bench;
  std::vector<double> feed_ms, now_mibs, before_mibs, curl_mibs, curl_fsync_mibs, curl_first_byte_ms, curl_fsync_ms;
  long now_growth = 0, before_growth = 0, curl_peak = 0;
  std::vector<Phases> serial, background;
  for (auto _ : state) {
    if (!download_phases<base::Sha256Stream>(bench, serial.emplace_back()) ||
        !download_phases<updater::BackgroundSha256>(bench, background.emplace_back()))
      return state.SkipWithError("the timed download failed");

    const double feed = feed_alone(bench);
    if (feed < 0) return state.SkipWithError("the feed could not be fetched");
    feed_ms.push_back(feed * 1000);

    long base = bench_support::reset_peak_rss_kib();
    const double check = check_now(bench);
    if (check < 0) return state.SkipWithError("the check staged nothing");
    now_mibs.push_back(kProgramBytes / kMiB / check);
    now_growth = std::max(now_growth, bench_support::peak_rss_kib() - base);

    base = bench_support::reset_peak_rss_kib();
    auto start = Clock::now();
    if (!download_before(bench)) return state.SkipWithError("the download as it was failed");
    before_mibs.push_back(kProgramBytes / kMiB / seconds_since(start));
    before_growth = std::max(before_growth, bench_support::peak_rss_kib() - base);

    const CurlRun curl = curl_fetch(bench);
    const double curl_seconds = curl.seconds;
    if (curl.peak_kib < 0) return state.SkipWithError("curl could not fetch the file");
    curl_mibs.push_back(kProgramBytes / kMiB / curl_seconds);
    curl_fsync_mibs.push_back(kProgramBytes / kMiB / (curl_seconds + curl.fsync));
    curl_first_byte_ms.push_back(curl.first_byte * 1000);
    curl_fsync_ms.push_back(curl.fsync * 1000);
    curl_peak = std::max(curl_peak, curl.peak_kib);
  }
  const double now = median(now_mibs), before = median(before_mibs), curl = median(curl_mibs);
  const double curl_fsync = median(curl_fsync_mibs);
  auto phase_ms = [&](const std::vector<Phases>& phases, double Phases::*field) {
    std::vector<double> samples;
    for (const Phases& p : phases) samples.push_back(p.*field * 1000);
    return median(samples);
  };
  const std::pair<const char*, const std::vector<Phases>*> runs[] = {{"serial_", &serial}, {"thread_", &background}};
  const std::pair<const char*, double Phases::*> fields[] = {{"first_byte_ms", &Phases::first_byte},
                                                             {"body_ms", &Phases::body},
                                                             {"hash_ms", &Phases::hash},
                                                             {"write_ms", &Phases::write},
                                                             {"hash_tail_ms", &Phases::hash_tail},
                                                             {"fsync_ms", &Phases::fsync},
                                                             {"total_ms", &Phases::total}};
  for (const auto& [prefix, phases] : runs)
    for (const auto& [name, field] : fields) state.counters[std::string(prefix) + name] = phase_ms(*phases, field);
  state.counters["feed_ms"] = median(feed_ms);
  state.counters["pieces"] = static_cast<double>(serial.empty() ? 0 : serial.back().pieces);
  state.counters["now_MiBps"] = now;
  state.counters["before_MiBps"] = before;
  state.counters["curl_MiBps"] = curl;
  state.counters["curl_fsync_MiBps"] = curl_fsync;
  state.counters["curl_first_byte_ms"] = median(curl_first_byte_ms);
  state.counters["curl_fsync_ms"] = median(curl_fsync_ms);
  state.counters["now_per_curl"] = curl > 0 ? now / curl : 0;
  state.counters["now_per_curl_fsync"] = curl_fsync > 0 ? now / curl_fsync : 0;
  state.counters["before_per_curl"] = curl > 0 ? before / curl : 0;
  state.counters["now_growth_kib"] = static_cast<double>(now_growth);
  state.counters["before_growth_kib"] = static_cast<double>(before_growth);
  state.counters["curl_peak_kib"] = static_cast<double>(curl_peak);
}
BENCHMARK(BM_UpdateFeed64MiB)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

}  // namespace
