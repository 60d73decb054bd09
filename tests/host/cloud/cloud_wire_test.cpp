// Cloud requests as the fake cloud on 127.0.0.1 receives them over real
// HTTPS: the head in order, the reply's status and body, the failure kinds.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "cloud/cloud_http.hpp"
#include "platform/sim/fixed_proxy_resolver.hpp"
#include "support/cloud_config.hpp"
#include "support/fake_cloud.hpp"

namespace {

using cloud::CloudHttpFailure;
using cloud::CloudHttpFailureKind;
using cloud::CloudHttpReply;
using cloud::CloudHttpResult;
using Lines = std::vector<std::pair<std::string, std::string>>;

// Sends requests through cloud::cloud_http_request to a FakeCloud on loopback and compares both
// ends: the result the caller gets, and the headers, target and body the server recorded. One
// server serves the whole suite and is cleared before each test, while config_ is built anew to
// point at its port and CA file. A test adds its routes first, then sends, then reads what the
// server saw. A result is either a CloudHttpReply with status and body or a CloudHttpFailure with
// a kind.
const cloud::CloudSession kSession{"acct-1", "tok.en~1+/==", "s3cr3t"};

class CloudWire : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // HTTPS is started before the fake cloud is built, and once for the suite, so the tests share
    // one running server.
    platform::start_https();
    cloud_ = new test_support::FakeCloud();
  }
  static void TearDownTestSuite() {
    delete cloud_;
    cloud_ = nullptr;
  }
  // Drops what earlier tests left in the shared server and builds config_ afresh, so a test may
  // change its port, CA file or proxies without touching the next one.
  void SetUp() override {
    cloud_->clear();
    config_ = test_support::on_loopback(test_support::cloud_config(platform::make_system_https()), cloud_->port(),
                                        cloud_->ca_file());
  }

  // A null session sends the request unsigned: no Authorization, timestamp, nonce or signature
  // header goes out.
  CloudHttpResult send(const cloud::CloudSession* session, const char* method, const std::string& path,
                       const std::string& body = "", std::optional<std::string> content_type = std::nullopt,
                       std::vector<cloud::CloudHeader> extra = {}) {
    return cloud::cloud_http_request(config_, session, method, path, body, content_type, extra);
  }

  // The Host header carries the port, which is known only once the server runs.
  std::string host() const { return "127.0.0.1:" + std::to_string(cloud_->port()); }

  // Static because googletest builds a new fixture object for each test, while the server has to
  // outlive them.
  static test_support::FakeCloud* cloud_;
  cloud::CloudConfig config_;
};

test_support::FakeCloud* CloudWire::cloud_ = nullptr;

TEST_F(CloudWire, TheHeadArrivesInOrderAndCarriesNothingElse) {
  cloud_->route("GET /v2/state", {{"status", 200}, {"json", {{"ok", true}}}});
  cloud_->route("PUT /v2/works/w1", {{"status", 201}, {"json", nullptr}});
  cloud_->route("POST /v2/auth/anonymous", {{"status", 200}, {"json", nullptr}});
  // Capturing starts before the first request and ends after the last, so one check covers all
  // three.
  testing::internal::CaptureStderr();
  const CloudHttpResult state = send(&kSession, "GET", "/v2/state");
  // The body is the eight-byte PNG signature. Its line breaks and non-text bytes show that a body
  // arrives unaltered, and Content-Length below must count it as 8.
  const CloudHttpResult put =
      send(&kSession, "PUT", "/v2/works/w1", "\x89PNG\r\n\x1a\n", "image/png",
           {{"If-Match", "\"r1\""}, {"X-MR-Work-Kind", "fish"}, {"X-MR-Work-Name", ""}, {"X-MR-Work-Meta", "%7B%7D"}});
  const CloudHttpResult anonymous = send(nullptr, "POST", "/v2/auth/anonymous", "{}", "application/json");
  // Nothing of a request (its head, its body, the token or the secret) is
  // written anywhere.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  EXPECT_EQ(state, CloudHttpResult(CloudHttpReply{200, R"({"ok":true})"}));
  EXPECT_EQ(put, CloudHttpResult(CloudHttpReply{201, "null"}));
  EXPECT_EQ(anonymous, CloudHttpResult(CloudHttpReply{200, "null"}));
  const auto seen = cloud_->requests();
  ASSERT_EQ(seen.size(), 3u);
  // Timestamp and nonce can be compared as literals only while the test configuration supplies
  // fixed ones. A change to what is signed needs a new signature literal here.
  const Lines signed_lines = {
      {"Authorization", "Bearer tok.en~1+/=="},
      {"X-MR-Timestamp", "1700000000"},
      {"X-MR-Nonce", "000102030405060708090a0b0c0d0e0f"},
      {"X-MR-Version", "0.1.2"},
      {"X-MR-Signature", "acf7221dc2d8936003c975ea005a261bd85b68024af8f4cdf425b5ecd052db7b"},
  };
  Lines expected = {{"Host", host()}, {"User-Agent", "Marevo B+"}};
  expected.insert(expected.end(), signed_lines.begin(), signed_lines.end());
  // Lines keeps its order, so a header that is missing, extra or out of place fails the
  // comparison. A GET without a body carries no Content-Type and no Content-Length.
  EXPECT_EQ(seen[0].headers, expected);

  ASSERT_GE(seen[1].headers.size(), 13u);
  Lines put_names;
  // Signature and Host are blanked because only their place matters here; their values are checked
  // on the first request.
  for (const auto& [name, value] : seen[1].headers)
    put_names.emplace_back(name, name == "X-MR-Signature" || name == "Host" ? "" : value);
  // The caller's extra headers follow Content-Type in the order given and come before
  // Content-Length. An empty value, as for X-MR-Work-Name, is still sent.
  EXPECT_EQ(put_names, (Lines{{"Host", ""},
                              {"User-Agent", "Marevo B+"},
                              {"Authorization", "Bearer tok.en~1+/=="},
                              {"X-MR-Timestamp", "1700000000"},
                              {"X-MR-Nonce", "000102030405060708090a0b0c0d0e0f"},
                              {"X-MR-Version", "0.1.2"},
                              {"X-MR-Signature", ""},
                              {"Content-Type", "image/png"},
                              {"If-Match", "\"r1\""},
                              {"X-MR-Work-Kind", "fish"},
                              {"X-MR-Work-Name", ""},
                              {"X-MR-Work-Meta", "%7B%7D"},
                              {"Content-Length", "8"}}));
  EXPECT_EQ(seen[1].body, std::string("\x89PNG\r\n\x1a\n"));

  EXPECT_EQ(seen[2].headers, (Lines{{"Host", host()},
                                    {"User-Agent", "Marevo B+"},
                                    {"X-MR-Version", "0.1.2"},
                                    {"Content-Type", "application/json"},
                                    {"Content-Length", "2"}}));
}

TEST_F(CloudWire, ARefusedRequestOpensNoConnection) {
  const cloud::CloudSession bad_token{"acct-1", "a b", "s3cr3t"};
  // Counted first because the server is shared and earlier tests have their connections in the
  // total.
  const int connections_before = cloud_->connections();
  // What sets the rows apart, in turn: a ".." segment, an empty segment, a header name in lower
  // case, a line break in a header value, and a space in the token.
  const CloudHttpResult refused[] = {
      send(&kSession, "GET", "/v2/works/../state"),
      send(nullptr, "GET", "/v2//state"),
      send(&kSession, "PUT", "/v2/works/w1", "", "image/png", {{"if-match", "x"}}),
      send(&kSession, "PUT", "/v2/works/w1", "", "image/png", {{"If-Match", "a\r\nX-Evil: 1"}}),
      send(&bad_token, "GET", "/v2/state"),
  };
  for (const CloudHttpResult& r : refused) {
    ASSERT_TRUE(std::holds_alternative<CloudHttpFailure>(r));
    // Either kind will do: the point is that the request is refused before the network, not which
    // check refuses it.
    EXPECT_TRUE(std::get<CloudHttpFailure>(r).kind == CloudHttpFailureKind::invalid_request ||
                std::get<CloudHttpFailure>(r).kind == CloudHttpFailureKind::invalid_session);
  }
  EXPECT_EQ(cloud_->connections(), connections_before);
  EXPECT_TRUE(cloud_->requests().empty());
}

TEST_F(CloudWire, RepliesAndFailuresByTheirKind) {
  // Larger than a reply body may be. With status 200 that is a too_large failure; with 404 the
  // reply stands, with its status and an empty body.
  constexpr int k6MiB = 6 * 1024 * 1024;
  struct Case {
    const char* what;
    base::Json answer;  // null: no route
    // Port and CA file belong to the row because a closed port or another CA shows before the
    // server can answer.
    std::uint16_t port;
    std::string ca_file;
    CloudHttpResult expected;
  };
  const Case cases[] = {
      {"a closed port", nullptr, cloud_->closed_port(), cloud_->ca_file(),
       CloudHttpFailure{CloudHttpFailureKind::offline, platform::HttpsFailureKind::offline}},
      {"another CA",
       {{"status", 200}, {"text", "{}"}},
       cloud_->port(),
       cloud_->other_ca_file(),
       CloudHttpFailure{CloudHttpFailureKind::secure_channel, platform::HttpsFailureKind::secure_channel}},
      {"200 and 6 MiB",
       {{"status", 200}, {"bytes", k6MiB}},
       cloud_->port(),
       cloud_->ca_file(),
       CloudHttpFailure{CloudHttpFailureKind::too_large, platform::HttpsFailureKind::too_large}},
      {"404 and 6 MiB",
       {{"status", 404}, {"bytes", k6MiB}},
       cloud_->port(),
       cloud_->ca_file(),
       CloudHttpReply{404, ""}},
      {"a redirect",
       {{"status", 302}, {"headers", {{"Location", "/v2/elsewhere"}}}, {"text", "moved"}},
       cloud_->port(),
       cloud_->ca_file(),
       CloudHttpReply{302, "moved"}},
      {"a server error keeps its body",
       {{"status", 503}, {"json", {{"error", {{"code", "busy"}}}}}},
       cloud_->port(),
       cloud_->ca_file(),
       CloudHttpReply{503, R"({"error":{"code":"busy"}})"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cloud_->clear();
    // A live target for the redirect row: were the 302 followed, the body would be "followed" and
    // a second target would be recorded.
    cloud_->route("GET /v2/elsewhere", {{"status", 200}, {"text", "followed"}});
    if (!c.answer.is_null()) cloud_->route("GET /v2/state", c.answer);
    config_.port = c.port;
    config_.ca_file = c.ca_file;
    EXPECT_EQ(send(&kSession, "GET", "/v2/state"), c.expected);
    // An empty list passes, as for the closed port, where no request arrives.
    for (const auto& seen : cloud_->requests()) EXPECT_EQ(seen.target, "/v2/state");
  }
}

// The system names a CONNECT proxy on loopback: the request goes through
// its tunnel (the service's own port is closed, the proxy reaches it), the
// service's certificate still checked; when the system answers "direct://"
// the request goes straight and the proxy sees nothing.
TEST_F(CloudWire, TheSystemsProxyCarriesTheRequestThroughATunnel) {
  cloud_->route("GET /v2/state", {{"status", 200}, {"text", "served"}});
  // Shared with config_, so the test can still read the URLs it was asked about and change its
  // answer later.
  auto resolver = std::make_shared<platform::sim::FixedProxyResolver>(
      std::vector<std::string>{"http://127.0.0.1:" + std::to_string(cloud_->proxy_port())});
  config_.proxies = resolver;
  // With this port closed, a 200 can only have come through the proxy.
  config_.port = cloud_->closed_port();
  EXPECT_EQ(send(&kSession, "GET", "/v2/state"), CloudHttpResult(CloudHttpReply{200, "served"}));
  const std::string closed = "127.0.0.1:" + std::to_string(cloud_->closed_port());
  EXPECT_EQ(cloud_->tunnels(), std::vector<std::string>{"CONNECT " + closed});
  // The resolver is asked with scheme, host and port; the path it sees is "/", not "/v2/state".
  EXPECT_EQ(resolver->urls(), std::vector<std::string>{"https://" + closed + "/"});
  ASSERT_EQ(cloud_->requests().size(), 1u);
  // Host names the port the client asked for, even though the proxy reaches the service on
  // another.
  EXPECT_EQ(cloud_->requests()[0].headers.front(), (std::pair<std::string, std::string>{"Host", closed}));

  // The proxy stays in place and only the CA changes, so the failure comes from checking the
  // service's certificate inside the tunnel.
  config_.ca_file = cloud_->other_ca_file();
  EXPECT_EQ(send(&kSession, "GET", "/v2/state"),
            CloudHttpResult(
                CloudHttpFailure{CloudHttpFailureKind::secure_channel, platform::HttpsFailureKind::secure_channel}));

  // Clearing drops the tunnels recorded so far, so the empty list at the end speaks for the direct
  // request alone.
  cloud_->clear();
  cloud_->route("GET /v2/state", {{"status", 200}, {"text", "served"}});
  resolver->answer({"direct://"});
  config_.ca_file = cloud_->ca_file();
  // Without the proxy the closed port would lead nowhere, so the service's own port is needed
  // again.
  config_.port = cloud_->port();
  EXPECT_EQ(send(&kSession, "GET", "/v2/state"), CloudHttpResult(CloudHttpReply{200, "served"}));
  EXPECT_TRUE(cloud_->tunnels().empty());
}

}  // namespace
