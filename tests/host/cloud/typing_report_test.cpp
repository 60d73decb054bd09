// The typing report over the scripted HTTPS stack: what is sent, what is
// kept for another try and sent again first, what is dropped, and the
// thread that runs it.
#include "cloud/typing_report.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "base/strict_json.hpp"
#include "platform/sim/scripted_https.hpp"
#include "support/cloud_config.hpp"
#include "support/scratch_folder.hpp"

namespace {

using base::Json;
using platform::HttpsFailure;
using platform::HttpsFailureKind;
using platform::HttpsOutcome;
using platform::HttpsReply;

constexpr const char* kDeviceId = "00010203-0405-4607-8809-0a0b0c0d0e0f";
const cloud::CloudSession kSession{"acc-1", "tok.en~1+/==", "s3cr3t"};

HttpsOutcome reply(long status, std::string body = "") { return HttpsReply{status, {}, std::move(body)}; }

// A client on the scripted stack, signed in as "acc-1", whose random
// source gives different bytes on every draw.
class TypingReport : public testing::Test {
 protected:
  TypingReport() {
    cloud::CloudConfig config = test_support::cloud_config(https, home / "local");
    // The counter is shared and atomic, so copies of this function and draws on another thread
    // count on together. Draw 0 starts at byte 0 and draw 1 at byte 16. Bytes are cut to 8 bits,
    // so draw 16 starts at 0 again; compare ids only when they are drawn close together.
    config.random = [draws = std::make_shared<std::atomic<unsigned>>(0)](std::span<std::uint8_t> out) {
      const unsigned draw = draws->fetch_add(1);
      for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(draw * 16 + i);
      return true;
    };
    auto client = std::make_shared<cloud::CloudClient>(config, cloud::credentials_file_of(config, home / "secret"));
    bridge = cloud::make_cloud_bridge(client);
  }
  // Stopping waits for a running upload thread, which must end before the members it uses are
  // destroyed. Some tests have stopped the client already, so a second stop has to be harmless.
  ~TypingReport() override { cloud::stop_cloud_client(*bridge); }

  cloud::CloudClient& client() { return *bridge->client; }
  void store(const cloud::Credentials& credentials) {
    // A failed ASSERT leaves this helper only; the test that called it goes on.
    ASSERT_TRUE(cloud::save_credentials(client().file, credentials).ok());
  }
  void sign_in() { store(cloud::Credentials{kDeviceId, kSession, std::nullopt, false}); }

  // Keeps the three figures in step under one lock: type(4) adds 4 to the count, 400 to span_ms
  // and 4 to bucket 2.
  void type(std::uint64_t presses) {
    auto stats = bridge->rhythm->lock();
    stats->count += presses;
    stats->span_ms += 100 * presses;
    stats->buckets[2] += presses;
  }
  // Presses still in the block, not yet taken into a report. It is 0 once an upload has drained
  // them.
  std::uint64_t gathered() { return bridge->rhythm->lock()->count; }
  // Runs the upload on the test's own thread, so its requests can be read as soon as it returns.
  void upload() { cloud::typing_report_upload(client(), *bridge->rhythm); }

  struct Sent {
    std::string id;
    std::uint64_t keys = 0;
    Json body;
  };
  // Returns the reports since the test began, not since the last call, and checks method and
  // target of each request on the way. An unparsable body is a failure and is left out of the
  // list.
  std::vector<Sent> sent() {
    std::vector<Sent> out;
    for (const platform::HttpsRequest& request : https->requests()) {
      EXPECT_EQ(request.method, platform::HttpsMethod::post);
      EXPECT_EQ(request.target, "/v2/typing/report");
      auto body = base::parse_strict_json(request.body);
      if (!body) {
        ADD_FAILURE() << "unparsable report " << request.body;
        continue;
      }
      out.push_back({(*body)["requestId"].get<std::string>(), (*body)["keys"].get<std::uint64_t>(), *body});
    }
    return out;
  }

  // Members are destroyed in reverse order, so the bridge with its client goes first, while the
  // scripted stack and the folder still exist.
  test_support::ScratchFolder home{"marevo-typing-report"};
  std::shared_ptr<platform::sim::ScriptedHttps> https = std::make_shared<platform::sim::ScriptedHttps>();
  std::unique_ptr<cloud::CloudBridge> bridge;
};

TEST_F(TypingReport, TheReportCarriesTheBatchUnderAFreshId) {
  sign_in();
  type(4);
  // Draining empties the block it works on, so the expected batch is drained from a copy and the
  // presses stay for upload() to take.
  const cloud::RhythmBatch expected = [&] {
    cloud::RhythmBlock copy{"copy", bridge->rhythm->snapshot()};
    return cloud::drain_rhythm_batch(copy);
  }();
  https->queue(reply(200, R"({"ok":true})"));
  testing::internal::CaptureStderr();
  upload();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  const std::vector<Sent> reports = sent();
  ASSERT_EQ(reports.size(), 1u);
  // 32 hex digits are 16 bytes drawn from the random source.
  EXPECT_TRUE(std::regex_match(reports[0].id, std::regex("typ_[0-9a-f]{32}"))) << reports[0].id;
  Json body = Json::object();
  body["requestId"] = reports[0].id;
  body["keys"] = 4;
  body["rhythm"] = cloud::rhythm_batch_json(expected);
  // The whole body is compared, so a member too many fails as much as one missing.
  EXPECT_EQ(reports[0].body, body);
  EXPECT_EQ(gathered(), 0u);
  EXPECT_FALSE(client().pending_report.lock()->has_value());
}

TEST_F(TypingReport, WhatIsKeptIsResentFirstAndWhatIsRefusedIsDropped) {
  struct Case {
    const char* name;
    HttpsOutcome outcome;
    bool kept;
  };
  // Lost connections, 5xx and 429 leave the report for another try. A 409, a 400, a 401, and a 200
  // whose body does not parse settle it, and it is dropped.
  const Case cases[] = {
      {"503", reply(503), true},
      {"500", reply(500), true},
      {"429", reply(429, R"({"error":"slow_down"})"), true},
      {"no connection", HttpsFailure{HttpsFailureKind::offline}, true},
      {"a bound ran out", HttpsFailure{HttpsFailureKind::timeout}, true},
      {"a bad certificate", HttpsFailure{HttpsFailureKind::secure_channel}, true},
      {"409", reply(409, R"({"error":"duplicate"})"), false},
      {"400", reply(400), false},
      {"401", reply(401, R"({"error":"nope"})"), false},
      {"a reply that is not JSON", reply(200, "{"), false},
  };
  sign_in();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The scripted stack keeps requests across the cases, so the earlier ones are counted here and
    // cut off below.
    const std::size_t before = https->requests().size();
    type(5);
    https->queue(c.outcome);
    upload();
    type(3);
    https->queue(reply(200));
    // With a report kept, the second upload makes two requests, the old report and then the new
    // one, and each needs a reply. With the first one dropped it makes one.
    if (c.kept) https->queue(reply(200));
    upload();

    std::vector<Sent> reports = sent();
    reports.erase(reports.begin(), reports.begin() + static_cast<std::ptrdiff_t>(before));
    // Three reports are the first try, its resend and the new one; two are the first try and the
    // new one.
    ASSERT_EQ(reports.size(), c.kept ? 3u : 2u);
    const Sent& first = reports[0];
    const Sent& fresh = reports.back();
    if (c.kept) {
      // Equal bodies include equal ids, so the resend goes out under the id of the first try.
      EXPECT_EQ(reports[1].body, first.body);
    }
    EXPECT_NE(fresh.id, first.id);
    // 3 and not 8: the 5 earlier presses are neither merged into the new report nor counted twice.
    EXPECT_EQ(fresh.keys, 3u);
    EXPECT_EQ(gathered(), 0u);
    EXPECT_FALSE(client().pending_report.lock()->has_value());
    EXPECT_FALSE(client().upload_in_flight.load());
  }
}

TEST_F(TypingReport, NewStatisticsWaitUntilTheKeptReportSettles) {
  sign_in();
  type(5);
  https->queue(reply(503));
  upload();
  type(3);
  // The resend fails as well, so the upload ends there. Two requests in all, not three, and the 3
  // new presses stay in the block.
  https->queue(reply(503));
  upload();
  ASSERT_EQ(sent().size(), 2u);
  EXPECT_EQ(sent()[1].body, sent()[0].body);
  EXPECT_EQ(gathered(), 3u);
  ASSERT_TRUE(client().pending_report.lock()->has_value());
  EXPECT_EQ((*client().pending_report.lock())->request_id, sent()[0].id);

  // Settled now, and nothing new was typed: no empty batch goes out.
  cloud::drain_rhythm_batch(*bridge->rhythm);
  // One reply is enough, because the block was emptied above and only the kept report is left to
  // send.
  https->queue(reply(200));
  upload();
  ASSERT_EQ(sent().size(), 3u);
  EXPECT_EQ(sent()[2].id, sent()[0].id);
  EXPECT_FALSE(client().pending_report.lock()->has_value());
}

TEST_F(TypingReport, NothingIsSentWithoutPressesOrASession) {
  sign_in();
  // Signed in, but with nothing typed and nothing kept, so no thread is started.
  EXPECT_FALSE(cloud::start_typing_report(*bridge));
  upload();
  EXPECT_TRUE(https->requests().empty());

  store(cloud::Credentials{kDeviceId, std::nullopt, std::nullopt, false});
  // The file has changed beneath the client. Clearing its copy in memory makes it take the
  // credentials without a session from there.
  client().credentials.lock()->reset();
  type(2);
  upload();
  EXPECT_TRUE(https->requests().empty());
  // Without a session the batch is not drained, so the presses are still there for a later report.
  EXPECT_EQ(gathered(), 2u);
  EXPECT_FALSE(client().upload_in_flight.load());

  auto no_client = cloud::make_cloud_bridge();
  no_client->rhythm->lock()->count = 2;
  EXPECT_FALSE(cloud::start_typing_report(*no_client));
  EXPECT_EQ(no_client->rhythm->lock()->count, 2u);
}

TEST_F(TypingReport, AThreadThatCannotStartLeavesTheFlagClear) {
  sign_in();
  type(2);
  // Stands in for a system that cannot give another thread.
  const platform::ThreadStart refused = [](std::function<void()>) {
    return base::Result<std::thread>::failure("no threads left");
  };
  EXPECT_FALSE(cloud::start_typing_report(*bridge, refused));
  // A flag left up here would block later starts. The start below succeeds because it was cleared,
  // and the 2 presses are still there to send.
  EXPECT_FALSE(client().upload_in_flight.load());
  EXPECT_TRUE(https->requests().empty());

  https->queue(reply(200));
  EXPECT_TRUE(cloud::start_typing_report(*bridge));
  // Waits for the thread to finish, so the request count and the flag can be read without a race.
  cloud::stop_cloud_client(*bridge);
  EXPECT_EQ(sent().size(), 1u);
  EXPECT_FALSE(client().upload_in_flight.load());
}

TEST_F(TypingReport, OneThreadAtATimeAndNoneAfterExit) {
  sign_in();
  type(2);
  // The flag is up while a thread runs: no second one starts.
  client().upload_in_flight.store(true);
  EXPECT_FALSE(cloud::start_typing_report(*bridge));
  // No thread is running that could lower the flag, so the test does it.
  client().upload_in_flight.store(false);

  // The 503 leaves a report to resend. The refusal after the stop is therefore due to the stop,
  // not to a lack of anything to send.
  https->queue(reply(503));
  EXPECT_TRUE(cloud::start_typing_report(*bridge));
  cloud::stop_cloud_client(*bridge);
  EXPECT_EQ(sent().size(), 1u);
  EXPECT_FALSE(client().upload_in_flight.load());
  // The kept report waits; after exit nothing starts it.
  EXPECT_FALSE(cloud::start_typing_report(*bridge));
  EXPECT_FALSE(client().upload_in_flight.load());
  EXPECT_EQ(sent().size(), 1u);
}

}  // namespace
