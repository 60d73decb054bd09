// The system HTTPS client against the fake cloud on 127.0.0.1: what goes
// out on the wire, what comes back, and how each failure is sorted.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/https.hpp"
#include "support/environment_guard.hpp"
#include "support/fake_cloud.hpp"
#include "support/scratch_folder.hpp"

namespace {

using platform::HttpsFailure;
using platform::HttpsFailureKind;
using platform::HttpsMethod;
using platform::HttpsReply;
using platform::HttpsRequest;
using Lines = std::vector<std::pair<std::string, std::string>>;

// Sends real TLS requests to a fake cloud on the loopback address and compares both ends of each
// exchange: the request as the server recorded it, and the reply or failure kind the client
// returned. One server serves the whole suite. A test first gives it a route, then builds a
// request with the fixture's helper, changes the fields under test and makes the exchange. Routes
// and recorded requests are cleared before each test, but the connection total runs on, so it is
// compared as a difference.
constexpr std::size_t kMiB = 1024 * 1024;

class CurlHttps : public testing::Test {
 protected:
  // Runs once, before any fixture object exists, so the HTTPS library is started before the first
  // client is made.
  static void SetUpTestSuite() {
    platform::start_https();
    cloud_ = new test_support::FakeCloud();
  }
  static void TearDownTestSuite() {
    delete cloud_;
    cloud_ = nullptr;
  }
  void SetUp() override { cloud_->clear(); }

  // Fills in what a good exchange with the fake cloud needs, its own CA file included. Each
  // failure test then spoils one part of it, so the failure can have only that cause.
  HttpsRequest request(HttpsMethod method, std::string target) const {
    HttpsRequest r;
    r.method = method;
    r.host = "127.0.0.1";
    r.port = cloud_->port();
    r.target = std::move(target);
    r.user_agent = "Marevo B+";
    r.ca_file = cloud_->ca_file();
    return r;
  }

  platform::HttpsOutcome exchange(const HttpsRequest& r) { return https_->exchange(r); }

  static test_support::FakeCloud* cloud_;
  // The test framework builds a new fixture object for each test, so each test has a client of its
  // own while the server is shared.
  std::shared_ptr<platform::Https> https_ = platform::make_system_https();
};

test_support::FakeCloud* CurlHttps::cloud_ = nullptr;

const HttpsReply& reply_of(const platform::HttpsOutcome& outcome) {
  static const HttpsReply none{};
  if (auto* r = std::get_if<HttpsReply>(&outcome)) return *r;
  // This marks the test as failed but does not end it. The empty reply returned next lets the
  // caller's checks run on without touching a value that is not there.
  ADD_FAILURE() << "a failure, kind " << static_cast<int>(std::get<HttpsFailure>(outcome).kind);
  return none;
}

TEST_F(CurlHttps, SendsTheHeadAsGivenAndNothingElseButHostUserAgentAndLength) {
  struct Case {
    const char* what;
    HttpsMethod method;
    std::string target;
    std::vector<platform::HttpsHeader> headers;
    std::string body;
    const char* method_text;
    const char* length;  // nullptr: no Content-Length
  };
  const std::string big(2 * kMiB, 'b');
  // The targets hold bytes and dot pieces that a URL library would tend to escape or fold, and
  // they must arrive unchanged. A POST without a body still states a length of 0, while GET and
  // DELETE state none. The other lengths are byte counts: 7 for the small JSON text, 4 for the
  // image bytes, and 2 × 1024 × 1024 = 2097152 for the large body.
  const Case cases[] = {
      {"a GET", HttpsMethod::get, "/v2/state", {{"X-MR-Version", "0.1.2"}, {"X-MR-Nonce", "00"}}, "", "GET", nullptr},
      {"a query and its odd bytes", HttpsMethod::get, "/v2/works?a=[x]|^%20&b=..%2F", {}, "", "GET", nullptr},
      {"a dot piece sent as it is", HttpsMethod::get, "/v2/works/../state", {}, "", "GET", nullptr},
      {"a DELETE", HttpsMethod::del, "/v2/works/w1", {{"If-Match", "\"r1\""}}, "", "DELETE", nullptr},
      {"a POST with a body",
       HttpsMethod::post,
       "/v2/auth/anonymous",
       {{"X-MR-Version", "0.1.2"}, {"Content-Type", "application/json"}},
       R"({"a":1})",
       "POST",
       "7"},
      {"an empty POST", HttpsMethod::post, "/v2/auth/logout", {{"X-MR-Version", "0.1.2"}}, "", "POST", "0"},
      {"an empty value",
       HttpsMethod::put,
       "/v2/works/w1",
       {{"Content-Type", "image/png"}, {"X-MR-Work-Name", ""}},
       "\x89PNG",
       "PUT",
       "4"},
      {"a large PUT waits for no 100-continue",
       HttpsMethod::put,
       "/v2/works/w2",
       {{"Content-Type", "image/png"}},
       big,
       "PUT",
       "2097152"},
  };
  const int connections_before = cloud_->connections();
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cloud_->clear();
    cloud_->route(std::string(c.method_text) + " " + c.target, {{"status", 200}, {"json", {{"ok", true}}}});
    HttpsRequest r = request(c.method, c.target);
    r.headers = c.headers;
    r.body = c.body;
    const HttpsReply& reply = reply_of(exchange(r));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, R"({"ok":true})");
    ++made;

    const auto seen = cloud_->requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, c.method_text);
    EXPECT_EQ(seen[0].target, c.target);
    EXPECT_EQ(seen[0].http_version, "1.1");
    EXPECT_EQ(seen[0].body, c.body);
    // The lists are compared whole and in order: Host, User-Agent, the caller's headers, then the
    // length. A header the library adds by itself, such as Accept or Expect, would therefore fail
    // the case.
    Lines expected = {{"Host", "127.0.0.1:" + std::to_string(cloud_->port())}, {"User-Agent", "Marevo B+"}};
    for (const auto& h : c.headers) expected.emplace_back(h.name, h.value);
    if (c.length) expected.emplace_back("Content-Length", c.length);
    EXPECT_EQ(seen[0].headers, expected);
  }
  // One connection for each exchange: nothing is kept between them.
  EXPECT_EQ(cloud_->connections() - connections_before, made);
}

TEST_F(CurlHttps, ReadsTheReplyAndCapsItsBodyByItsStatus) {
  struct Case {
    int status;
    std::size_t bytes;
    std::size_t cap;
    bool too_large;
    std::size_t kept;
  };
  // A body of exactly the cap is kept, and one byte more is too much. What happens then depends on
  // the status: a 2xx reply is useless without its body and becomes a failure, while for a 404 or
  // 500 the status is still worth having, so the reply stands with an empty body.
  const Case cases[] = {
      {200, 4 * kMiB, 4 * kMiB, false, 4 * kMiB},
      {200, 6 * kMiB, 4 * kMiB, true, 0},
      {201, 4 * kMiB + 1, 4 * kMiB, true, 0},
      {404, 6 * kMiB, 4 * kMiB, false, 0},
      {500, 4 * kMiB + 1, 4 * kMiB, false, 0},
      {503, 100, 4 * kMiB, false, 100},
      {204, 0, 4 * kMiB, false, 0},
      // The cap is the caller's.
      {200, 2000, 1000, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " with " + std::to_string(c.bytes) + " bytes");
    cloud_->route("GET /v2/blob", {{"status", c.status}, {"bytes", c.bytes}, {"headers", {{"X-Reply", "yes"}}}});
    HttpsRequest r = request(HttpsMethod::get, "/v2/blob");
    r.max_body_bytes = c.cap;
    const platform::HttpsOutcome outcome = exchange(r);
    if (c.too_large) {
      EXPECT_EQ(outcome, platform::HttpsOutcome(HttpsFailure{HttpsFailureKind::too_large}));
      continue;
    }
    const HttpsReply& reply = reply_of(outcome);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.body.size(), c.kept);
    // The header must come through even where the body was dropped, so giving up on a body does
    // not lose the head.
    bool marked = false;
    for (const auto& h : reply.headers) marked |= h.name == "X-Reply" && h.value == "yes";
    EXPECT_TRUE(marked);
  }
}

// A head is bounded too: one past 64 KiB is no reply of ours, whatever
// its status.
TEST_F(CurlHttps, AnOversizeHeadIsTooLarge) {
  // Unlike an oversize body, an oversize head fails a 404 just as it does a 200.
  for (int status : {200, 404}) {
    SCOPED_TRACE(status);
    cloud_->route("GET /v2/state", {{"status", status}, {"headers", {{"X-Big", std::string(70 * 1024, 'h')}}}});
    EXPECT_EQ(exchange(request(HttpsMethod::get, "/v2/state")),
              platform::HttpsOutcome(HttpsFailure{HttpsFailureKind::too_large}));
  }
  // 60 KiB with the rest of the head stays under the bound, so a large head is accepted as long as
  // it fits.
  cloud_->route("GET /v2/state", {{"status", 200}, {"headers", {{"X-Big", std::string(60 * 1024, 'h')}}}});
  EXPECT_EQ(reply_of(exchange(request(HttpsMethod::get, "/v2/state"))).status, 200);
}

TEST_F(CurlHttps, ARedirectIsAReplyAndItsLocationIsNeverFetched) {
  const std::string elsewhere = "https://127.0.0.1:" + std::to_string(cloud_->port()) + "/v2/elsewhere";
  cloud_->route("GET /v2/state", {{"status", 302}, {"headers", {{"Location", elsewhere}}}, {"text", "moved"}});
  // This route would answer with 200, so a client that followed the redirect would show it in the
  // status, the body and the number of requests.
  cloud_->route("GET /v2/elsewhere", {{"status", 200}, {"text", "followed"}});
  const HttpsReply& reply = reply_of(exchange(request(HttpsMethod::get, "/v2/state")));
  EXPECT_EQ(reply.status, 302);
  EXPECT_EQ(reply.body, "moved");
  const auto seen = cloud_->requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "/v2/state");
}

// Each bound case has no bound in all, so only the step's own bound can
// end it.
TEST_F(CurlHttps, FailuresAreSortedByKind) {
  test_support::ScratchFolder folder{"marevo-curl-https"};
  const std::string fifo = (folder / "ca.pem").string();
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here. A client
  // that simply opened its CA file would hang at this case.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::uint16_t port;
    std::string ca_file;
    bool hold;
    HttpsFailure expected;
  };
  // The certificate that names the address only in its subject comes with its own CA file, so its
  // chain is good and the name check alone can refuse it. The certificate of another CA is the
  // reverse case: the name is right and the chain is not. Both must give the same failure kind.
  const Case cases[] = {
      {"a closed port", cloud_->closed_port(), cloud_->ca_file(), false, {HttpsFailureKind::offline}},
      {"a server that never speaks: the connect bound",
       cloud_->silent_port(),
       cloud_->ca_file(),
       false,
       {HttpsFailureKind::timeout}},
      {"a reply that never comes: the receive bound",
       cloud_->port(),
       cloud_->ca_file(),
       true,
       {HttpsFailureKind::timeout}},
      {"a certificate that names the address in its subject alone",
       cloud_->cn_only_port(),
       cloud_->cn_only_ca_file(),
       false,
       {HttpsFailureKind::secure_channel}},
      {"a CA file that is a FIFO, never waited on", cloud_->port(), fifo, false, {HttpsFailureKind::trust_unreadable}},
      {"a CA file that is a folder",
       cloud_->port(),
       folder.path().string(),
       false,
       {HttpsFailureKind::trust_unreadable}},
      {"a certificate of another CA",
       cloud_->port(),
       cloud_->other_ca_file(),
       false,
       {HttpsFailureKind::secure_channel}},
      {"a CA file that is not there",
       cloud_->port(),
       "/nonexistent/ca.pem",
       false,
       {HttpsFailureKind::trust_unreadable}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cloud_->clear();
    if (c.hold) cloud_->route("GET /v2/state", {{"hold", true}});
    HttpsRequest r = request(HttpsMethod::get, "/v2/state");
    r.port = c.port;
    r.ca_file = c.ca_file;
    // Short bounds, so each case ends within a couple of seconds.
    r.bounds = {500, 500, 1000, 1000, 0};
    EXPECT_EQ(exchange(r), platform::HttpsOutcome(c.expected));
    // Only the held request got as far as the server: a peer that fails
    // verification is never sent one.
    EXPECT_EQ(cloud_->requests().size(), c.hold ? 1u : 0u);
    // Frees the server from the request it is holding, before the next case clears its routes.
    if (c.hold) cloud_->release();
  }
}

TEST_F(CurlHttps, AStoppedProgramAbandonsTheExchange) {
  cloud_->route("GET /v2/state", {{"hold", true}});
  HttpsRequest r = request(HttpsMethod::get, "/v2/state");
  r.stop = std::make_shared<platform::StopFlag>();
  // The thread captures its own share of the flag. The delay gives the exchange time to reach the
  // server, so the stop meets a request that is already waiting for its reply.
  std::thread stopper([stop = r.stop] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop->raise();
  });
  const platform::HttpsOutcome outcome = exchange(r);
  // Joined before the checks, because destroying a thread that is still joinable ends the whole
  // program.
  stopper.join();
  cloud_->release();
  // The stop abandoned it: a held exchange left to run ends at its stall
  // bound as a timeout instead.
  EXPECT_EQ(outcome, platform::HttpsOutcome(HttpsFailure{HttpsFailureKind::stopped}));
}

TEST_F(CurlHttps, AProxyIsAskedForATunnelAndTheHostIsStillVerified) {
  cloud_->route("GET /v2/state", {{"status", 200}, {"text", "tunnelled"}});
  HttpsRequest r = request(HttpsMethod::get, "/v2/state");
  // Nothing listens on this port, so a direct connection would fail as offline. Only a client that
  // went through the proxy can get the body.
  r.port = cloud_->closed_port();  // the proxy takes every tunnel to the cloud
  r.proxy = "127.0.0.1:" + std::to_string(cloud_->proxy_port());
  EXPECT_EQ(reply_of(exchange(r)).body, "tunnelled");
  const std::string tunnel = "CONNECT 127.0.0.1:" + std::to_string(cloud_->closed_port());
  // Checked before the second exchange, which asks for a tunnel of its own. The CONNECT line names
  // the host and port of the request, not those of the proxy.
  EXPECT_EQ(cloud_->tunnels(), std::vector<std::string>{tunnel});
  // Through the tunnel the peer is checked as ever.
  r.ca_file = cloud_->other_ca_file();
  EXPECT_EQ(exchange(r), platform::HttpsOutcome(HttpsFailure{HttpsFailureKind::secure_channel}));
}

TEST_F(CurlHttps, TheEnvironmentsProxyIsNeverUsed) {
  test_support::EnvironmentGuard environment;
  const std::string nowhere = "http://127.0.0.1:" + std::to_string(cloud_->closed_port());
  // Each variable points at a closed port, so obeying even one of them would turn the exchange
  // into a failure.
  for (const char* name : {"HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy"})
    environment.set(name, nowhere.c_str());
  // An exemption list already set on the machine could cover the loopback address and let the test
  // pass even if the proxy variables were read.
  environment.unset("NO_PROXY");
  environment.unset("no_proxy");
  cloud_->route("GET /v2/state", {{"status", 200}, {"text", "direct"}});
  EXPECT_EQ(reply_of(exchange(request(HttpsMethod::get, "/v2/state"))).body, "direct");
}

}  // namespace
