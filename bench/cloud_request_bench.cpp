// A 2 MiB work uploaded and a 2 MiB image downloaded through the route
// table and the system's HTTPS, against the fake cloud on 127.0.0.1:
// the median of 20 runs, and how far the process's peak memory grew.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "cloud/cloud_client.hpp"
#include "cloud/execute_cloud_request.hpp"
#include "peak_memory.hpp"
#include "support/cloud_config.hpp"
#include "support/fake_cloud.hpp"
#include "support/scratch_folder.hpp"

namespace {

constexpr std::size_t kWorkBytes = 2 * 1024 * 1024;

// Both benchmarks share one instance. Members with initialisers are built before the constructor
// body runs, so the scratch folder and the fake server already exist when the configuration asks
// for their path, port and CA file.
struct Bench {
  Bench() {
    platform::start_https();
    cloud::CloudConfig config = test_support::on_loopback(
        test_support::cloud_config(platform::make_system_https(), home / "local"), fake.port(), fake.ca_file());
    config.clock = [] { return std::chrono::system_clock::now(); };
    // Fills the buffer with a fixed pattern that wraps at 256 (0, 7, 14, and at index 37, 259
    // becomes 3), so each call yields the same bytes.
    config.random = [](std::span<std::uint8_t> out) {
      for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(i * 7);
      return true;
    };
    client = std::make_unique<cloud::CloudClient>(config, cloud::credentials_file_of(config, home / "secret"));
    // The account id must equal expected_account_id in both requests below.
    const cloud::Credentials signed_in{"00010203-0405-4607-8809-0a0b0c0d0e0f",
                                       cloud::CloudSession{"acc-1", "tok", "s3cr3t"}, std::nullopt, false};
    ok = cloud::save_credentials(client->file, signed_in).ok();
    fake.route("PUT /v2/works/w1", {{"status", 201}, {"json", {{"id", "w1"}}}});
    fake.route("GET /v2/works/w1/blob", {{"status", 200}, {"bytes", kWorkBytes}});
  }
  // Declaration order matters: members are destroyed in reverse, so the client goes before the
  // server and the folder.
  test_support::ScratchFolder home{"marevo-cloud-bench"};
  test_support::FakeCloud fake;
  std::unique_ptr<cloud::CloudClient> client;
  bool ok = false;
};

cloud::CloudRequest upload_request() {
  cloud::CloudRequest request;
  request.method = "PUT";
  request.path = "/v2/works/w1";
  request.session = cloud::SessionRequirement::required;
  request.expected_account_id = "acc-1";
  request.content_type = "image/png";
  request.work_metadata = cloud::WorkMetadata{"fish", "Koi", {{"aspect", 1.5}, {"eyes", {0.3, 0.42}}}};
  base::Json bytes = base::Json::array();
  // The PNG signature comes first; the filler then continues from the array's own length, so the
  // ninth element is 8. Each byte is one JSON number, which makes the array over two million
  // elements long.
  for (int b : {137, 80, 78, 71, 13, 10, 26, 10}) bytes.push_back(b);
  while (bytes.size() < kWorkBytes) bytes.push_back(bytes.size() % 256);
  request.body = std::move(bytes);
  return request;
}

cloud::CloudRequest image_request() {
  cloud::CloudRequest request;
  request.method = "GET";
  request.path = "/v2/works/w1/blob";
  request.session = cloud::SessionRequirement::required;
  request.expected_account_id = "acc-1";
  return request;
}

void run(benchmark::State& state, const cloud::CloudRequest& request) {
  // Built on the first call and kept across repetitions, outside the timed loop.
  static Bench bench;
  if (!bench.ok) {
    state.SkipWithError("no credentials");
    return;
  }
  // Taken after the fixture and the request exist, so the growth leaves out what they already
  // hold.
  const long before = bench_support::reset_peak_rss_kib();
  for (auto _ : state) {
    auto result = cloud::execute_cloud_request(*bench.client, request, false);
    // Integer division keeps the hundreds digit: the upload's 201 gives 2 and passes, a 404 gives
    // 4 and stops the run.
    if (!result || result.value().status / 100 != 2) {
      state.SkipWithError(result ? "not 2xx" : result.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(result);
  }
  state.counters["peak_rss_growth_kib"] = static_cast<double>(bench_support::peak_rss_kib() - before);
}

void BM_CloudUpload2MiB(benchmark::State& state) {
  // Static, so the large array is built once, before the memory baseline and the timing.
  static const cloud::CloudRequest request = upload_request();
  run(state, request);
}
void BM_CloudImage2MiB(benchmark::State& state) {
  static const cloud::CloudRequest request = image_request();
  run(state, request);
}
// One iteration per repetition makes each sample a single request with its own peak reset, and the
// reported median spans 20 of them.
BENCHMARK(BM_CloudUpload2MiB)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20)->ReportAggregatesOnly();
BENCHMARK(BM_CloudImage2MiB)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20)->ReportAggregatesOnly();

}  // namespace
