// The studio's cloud commands: nothing without a client, requests on the
// cloud's own worker one after another, the shared task workers left free
// while they wait, and the exit ending them at once.
#include "cloud/cloud_commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/run_events.hpp"
#include "cloud/cloud_bridge.hpp"
#include "cloud/cloud_client.hpp"
#include "cloud/cloud_worker.hpp"
#include "platform/sim/scripted_https.hpp"
#include "studio/studio_commands.hpp"
#include "support/cloud_config.hpp"
#include "support/fake_cloud.hpp"
#include "support/tank_fixture.hpp"

namespace {

using base::Json;
using namespace std::chrono_literals;

constexpr const char* kDeviceId = "00010203-0405-4607-8809-0a0b0c0d0e0f";

// What an exchange the program's stop abandoned answers.
const platform::HttpsOutcome kAbandoned = platform::HttpsFailure{platform::HttpsFailureKind::stopped};

// A service that accepts the connection and never answers: each exchange
// waits until the program stops, then gives up as an aborted transfer does.
// It keeps the stop flag it waited on, to show the stop cut the wait short.
class SilentHttps final : public platform::Https {
 public:
  platform::HttpsOutcome exchange(const platform::HttpsRequest& request) override {
    ++entered;
    if (request.stop) request.stop->wait_for(30s);
    std::lock_guard<std::mutex> g(mutex);
    stop_seen = request.stop;
    return kAbandoned;
  }
  int waits_cut_short() {
    std::lock_guard<std::mutex> g(mutex);
    return stop_seen ? stop_seen->waits_cut_short() : 0;
  }
  std::atomic<int> entered{0};
  std::mutex mutex;
  std::shared_ptr<platform::StopFlag> stop_seen;
};

// The system's HTTPS, counting the exchanges begun and keeping what they
// answered.
class CountedHttps final : public platform::Https {
 public:
  explicit CountedHttps(std::shared_ptr<platform::Https> real) : real_(std::move(real)) {}
  platform::HttpsOutcome exchange(const platform::HttpsRequest& request) override {
    ++entered;
    platform::HttpsOutcome outcome = real_->exchange(request);
    std::lock_guard<std::mutex> g(mutex);
    outcomes.push_back(outcome);
    return outcome;
  }
  std::vector<platform::HttpsOutcome> answered() {
    std::lock_guard<std::mutex> g(mutex);
    return outcomes;
  }
  std::atomic<int> entered{0};
  std::mutex mutex;
  std::vector<platform::HttpsOutcome> outcomes;

 private:
  std::shared_ptr<platform::Https> real_;
};

// An exchange stuck where no stop reaches it (a blocking open, a lookup
// that never returns) until the test lets it go.
class StuckHttps final : public platform::Https {
 public:
  platform::HttpsOutcome exchange(const platform::HttpsRequest&) override {
    std::unique_lock<std::mutex> lock(mutex);
    ++entered;
    changed.notify_all();
    changed.wait(lock, [this] { return released; });
    return kAbandoned;
  }
  void wait_entered() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return entered > 0; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    changed.notify_all();
  }
  std::mutex mutex;
  std::condition_variable changed;
  int entered = 0;
  bool released = false;
};

class CloudCommands : public test_support::TankFixture {
 protected:
  CloudCommands() {
    cloud::register_cloud_commands(registry);
    studio::register_studio_window_commands(registry);
    tank_window = &open_tank();
    tank_window->rect = {1286, 0, 634, 1036};
    tank_window->visible = true;
  }

  // A client whose credentials are in the fixture's data folder, signed in.
  void give_client(std::shared_ptr<platform::Https> https, std::uint16_t port = 443, std::string ca_file = "") {
    cloud::CloudConfig config = test_support::cloud_config(std::move(https), data_folder());
    if (port != 443) config = test_support::on_loopback(std::move(config), port, std::move(ca_file));
    auto client =
        std::make_shared<cloud::CloudClient>(config, cloud::credentials_file_of(config, data_folder() / "secret"));
    ASSERT_TRUE(cloud::save_credentials(
                    client->file,
                    cloud::Credentials{kDeviceId, cloud::CloudSession{"acc-1", "tok", "s3cr3t"}, std::nullopt, false})
                    .ok());
    bridge().client = std::move(client);
  }

  cloud::CloudBridge& bridge() { return app->state<cloud::CloudBridge>(); }

  test_support::ReplyCapture send(const std::string& command, Json args) {
    test_support::ReplyCapture reply;
    shell::Invoke invoke = test_support::make_invoke(command, std::move(args), "studio", reply.reply());
    EXPECT_TRUE(commands::dispatch_command(registry, *app, invoke)) << command;
    return reply;
  }

  template <class Done>
  void pump_until(Done&& done) {
    const auto give_up = std::chrono::steady_clock::now() + 30s;
    while (!done() && std::chrono::steady_clock::now() < give_up) {
      if (app->run_posted() == 0) std::this_thread::sleep_for(1ms);
    }
    app->run_posted();
  }

  // A state request given to the cloud's worker at once, as the command's
  // task gives it.
  test_support::ReplyCapture queue_state_request() {
    test_support::ReplyCapture reply;
    cloud::CloudRequest request;
    request.method = "GET";
    request.path = "/v2/state";
    request.session = cloud::SessionRequirement::required;
    cloud::run_cloud_request(bridge(), std::move(request), reply.reply());
    return reply;
  }

  static Json state_request() {
    return Json{{"request", {{"method", "GET"}, {"path", "/v2/state"}, {"session", "required"}}}};
  }

  void toggle_and_exit(std::vector<test_support::ReplyCapture>& waiting);

  test_support::TestWindow* tank_window = nullptr;
};

TEST_F(CloudCommands, WithoutAClientNothingRunsAndNoFileIsMade) {
  EXPECT_EQ(call("cloud_available", Json::object(), "studio").value(), false);
  auto request = send("cloud_request", state_request());
  auto claim = send("cloud_claim_daily", {{"expectedAccountId", "acc-1"}, {"requestId", "day-1"}});
  ASSERT_TRUE(request.wait());
  ASSERT_TRUE(claim.wait());
  EXPECT_EQ(request.error(), "cloud_disabled");
  EXPECT_EQ(claim.error(), "cloud_disabled");
  EXPECT_FALSE(std::filesystem::exists(data_folder() / "cloud-credentials"));
  // A request the command cannot read is refused as any argument is.
  auto unreadable = send("cloud_request", {{"request", {{"method", "GET"}, {"path", "/v2/state"}}}});
  ASSERT_TRUE(unreadable.wait());
  EXPECT_NE(unreadable.error(), "cloud_disabled");
}

TEST_F(CloudCommands, TheDailyClaimIsASignedRequestOfItsOwn) {
  auto https = std::make_shared<platform::sim::ScriptedHttps>();
  https->queue_reply(409, R"({"error":"already_claimed"})");
  give_client(https);
  EXPECT_EQ(call("cloud_available", Json::object(), "studio").value(), true);
  auto claim = send("cloud_claim_daily", {{"expectedAccountId", "acc-1"}, {"requestId", "day-1"}});
  ASSERT_TRUE(claim.wait());
  ASSERT_TRUE(claim.ok()) << claim.error();
  EXPECT_EQ(claim.value(), Json::parse(R"({"status":409,"data":{"code":"already_claimed","retryAfter":null,
                                           "minVersion":null}})"));
  const auto sent = https->requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].target, "/v2/daily/claim");
  EXPECT_EQ(sent[0].body, R"({"requestId":"day-1"})");
  EXPECT_EQ(sent[0].headers.front().value, "Bearer tok");
  // The request ran on the cloud's worker, neither the UI thread nor a task.
  EXPECT_NE(claim.thread(), std::this_thread::get_id());
}

TEST_F(CloudCommands, WaitingRequestsLeaveTheStudioFreeAndTheExitEndsThem) {
  auto https = std::make_shared<SilentHttps>();
  give_client(https);
  std::vector<test_support::ReplyCapture> waiting;
  for (int i = 0; i < 4; ++i) waiting.push_back(send("cloud_request", state_request()));
  pump_until([&] { return https->entered.load() == 1; });
  ASSERT_EQ(https->entered.load(), 1);
  toggle_and_exit(waiting);
  EXPECT_EQ(https->entered.load(), 1);
  EXPECT_EQ(https->waits_cut_short(), 1) << "the exit ended the wait for the answer";
}

TEST_F(CloudCommands, ASilentServiceOverTheWireIsLeftAtTheExit) {
  platform::start_https();
  test_support::FakeCloud fake;
  auto https = std::make_shared<CountedHttps>(platform::make_system_https());
  give_client(https, fake.silent_port(), fake.ca_file());
  std::vector<test_support::ReplyCapture> waiting;
  for (int i = 0; i < 4; ++i) waiting.push_back(send("cloud_request", state_request()));
  pump_until([&] { return https->entered.load() == 1; });
  ASSERT_EQ(https->entered.load(), 1);
  toggle_and_exit(waiting);
  EXPECT_EQ(https->entered.load(), 1);
  // Abandoned at the exit, not left to its stall bound.
  EXPECT_EQ(https->answered(), std::vector<platform::HttpsOutcome>{kAbandoned});
}

// A request stuck beyond any stop does not hold the exit: past the bound
// the worker is let go, the exit goes on and says so on standard error;
// the stuck request still answers its call once it ends.
TEST_F(CloudCommands, AStuckRequestIsLeftBehindAtTheExit) {
  auto https = std::make_shared<StuckHttps>();
  give_client(https);
  // Handed to the worker here, in this order: through the dispatcher each
  // call's task could reach the worker first.
  auto stuck = queue_state_request();
  https->wait_entered();
  auto waiting = queue_state_request();
  testing::internal::CaptureStderr();
  cloud::stop_cloud_client(bridge(), 50ms);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "Marevo: the cloud request under way did not end within 50 ms; exiting without it\n");
  ASSERT_TRUE(waiting.wait());
  EXPECT_EQ(waiting.error(), shell::kQuittingError);
  EXPECT_FALSE(stuck.answered());
  https->release();
  ASSERT_TRUE(stuck.wait());
  EXPECT_EQ(stuck.error(), "cloud_transport_failed");
}

// The studio opened while the requests wait, then the exit: the one on
// the wire gives up at once, those behind it were never sent.
void CloudCommands::toggle_and_exit(std::vector<test_support::ReplyCapture>& waiting) {
  // All four shared task workers could be held by now; the studio's task
  // still runs and answers.
  test_support::ReplyCapture toggled;
  {
    shell::Invoke invoke = test_support::make_invoke("toggle_studio", Json::object(), "main", toggled.reply());
    ASSERT_TRUE(commands::dispatch_command(registry, *app, invoke));
  }
  pump_until([&] { return toggled.answered(); });
  ASSERT_TRUE(toggled.answered());
  EXPECT_TRUE(toggled.ok()) << toggled.error();
  for (auto& reply : waiting) EXPECT_FALSE(reply.answered());

  shell::RunEvent exit;
  exit.kind = shell::RunEventKind::Exit;
  app::on_run_event(*app, exit);
  // The four reached the worker in whatever order the task workers took
  // them: one was on the wire, the others behind it or, their tasks late,
  // refused by the stopped worker.
  std::vector<std::string> answers;
  for (auto& reply : waiting) {
    ASSERT_TRUE(reply.wait());
    answers.push_back(reply.error());
  }
  std::sort(answers.begin(), answers.end());
  EXPECT_EQ(answers,
            (std::vector<std::string>{"cloud_transport_failed", std::string(shell::kQuittingError),
                                      std::string(shell::kQuittingError), std::string(shell::kQuittingError)}));
  // And nothing more is taken: a call sent now, or one whose task reached
  // the worker only after the exit had stopped it, is told so.
  auto late = send("cloud_request", state_request());
  ASSERT_TRUE(late.wait());
  EXPECT_EQ(late.error(), shell::kQuittingError);
}

TEST(CloudWorker, RunsJobsInOrderOnItsOwnThreadUntilStopped) {
  cloud::CloudWorker worker;
  std::mutex mutex;
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  std::atomic<bool> release{false};
  ASSERT_TRUE(worker.submit([&] {
    while (!release) std::this_thread::sleep_for(1ms);
  }));
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(worker.submit([&, i] {
      std::lock_guard<std::mutex> g(mutex);
      order.push_back(i);
      threads.push_back(std::this_thread::get_id());
    }));
  }
  release = true;
  const auto give_up = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < give_up) {
    std::lock_guard<std::mutex> g(mutex);
    if (order.size() == 5) break;
  }
  worker.stop();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  for (std::thread::id id : threads) {
    EXPECT_EQ(id, threads.front());
    EXPECT_NE(id, std::this_thread::get_id());
  }
  EXPECT_FALSE(worker.submit([] {}));
}

TEST(CloudWorker, AThreadThatCannotStartRefusesTheJob) {
  cloud::CloudWorker worker([](std::function<void()>) { return base::Result<std::thread>::failure("no threads"); });
  bool ran = false;
  EXPECT_FALSE(worker.submit([&] { ran = true; }));
  worker.stop();
  EXPECT_FALSE(ran);
}

}  // namespace
