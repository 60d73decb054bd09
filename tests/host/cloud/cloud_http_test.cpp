// The signed HTTP layer of the cloud over the scripted HTTPS stack: the
// signature, the headers and their order, the target and header rules, and
// how each transport outcome comes back.
#include "cloud/cloud_http.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/fixed_proxy_resolver.hpp"
#include "platform/sim/scripted_https.hpp"
#include "support/cloud_config.hpp"

namespace {

using cloud::CloudHeader;
using cloud::CloudHttpFailure;
using cloud::CloudHttpFailureKind;
using cloud::CloudSession;

constexpr std::int64_t kClock = test_support::kCloudClockSeconds;
// What the signatures below were computed with, by node's own crypto.
const CloudSession kSession{"acct-1", "tok.en~1+/==", "s3cr3t"};

// A fresh Client is built for each case, so queued replies, recorded requests and random_calls do
// not leak from one case into the next. The order of the fields matters: config is initialised
// from https, so https has to be declared first.
struct Client {
  std::shared_ptr<platform::sim::ScriptedHttps> https = std::make_shared<platform::sim::ScriptedHttps>();
  // The loopback host, port 8443 and this CA path are what the request and the proxy question are
  // later compared with.
  cloud::CloudConfig config = test_support::on_loopback(test_support::cloud_config(https), 8443, "/tmp/ca.pem");
  int random_calls = 0;

  // The lambda captures this, so a Client has to stay where it was built. A copy would carry a
  // config that still counts its calls in the original.
  Client() {
    // 00 01 02 .. 0f
    config.random = [this](std::span<std::uint8_t> out) {
      ++random_calls;
      return test_support::counting_bytes(out);
    };
  }

  // A null session sends the request unsigned. The defaults leave out the body, the content type
  // and the extra headers, so a test names only what it is about.
  cloud::CloudHttpResult send(const CloudSession* session, std::string_view method, std::string_view path,
                              std::string_view body = "", std::optional<std::string> content_type = std::nullopt,
                              std::vector<CloudHeader> extra = {}) {
    return cloud::cloud_http_request(config, session, method, path, body, content_type, extra);
  }
};

// Returns the first match by exact name. A missing header gives "(absent)" and not an empty
// string, because an empty value is legal and has to be told apart from no header at all.
std::string header(const std::vector<CloudHeader>& headers, const std::string& name) {
  for (const auto& h : headers) {
    if (h.name == name) return h.value;
  }
  return "(absent)";
}

// Keeps order and repeats, so a comparison with a fixed list also catches a header that is sent
// twice.
std::vector<std::string> names(const std::vector<CloudHeader>& headers) {
  std::vector<std::string> out;
  for (const auto& h : headers) out.push_back(h.name);
  return out;
}

// The fixed clock and the counting random bytes make the request repeatable, so its signature can
// be compared with a constant. Anything changed in the session, the clock or the random source
// here can make the stored signatures stale.
TEST(CloudHttp, SignsTheKnownVector) {
  Client client;
  client.https->queue_reply(200, R"({"ok":true})");
  const auto result = client.send(&kSession, "GET", "/v2/state");
  ASSERT_TRUE(std::holds_alternative<cloud::CloudHttpReply>(result));
  EXPECT_EQ(std::get<cloud::CloudHttpReply>(result).status, 200u);
  EXPECT_EQ(std::get<cloud::CloudHttpReply>(result).body, R"({"ok":true})");

  const auto sent = client.https->requests();
  // This stops the test before sent[0] is read, since indexing an empty vector is undefined.
  ASSERT_EQ(sent.size(), 1u);
  const platform::HttpsRequest& r = sent[0];
  // Comparing whole vectors checks order as well as values. The nonce is the 16 random bytes 00 to
  // 0f written as 32 lower-case hex digits, and the time stamp is the clock in whole seconds.
  const std::vector<CloudHeader> expected = {
      {"Authorization", "Bearer tok.en~1+/=="},
      {"X-MR-Timestamp", "1700000000"},
      {"X-MR-Nonce", "000102030405060708090a0b0c0d0e0f"},
      {"X-MR-Version", "0.1.2"},
      {"X-MR-Signature", "acf7221dc2d8936003c975ea005a261bd85b68024af8f4cdf425b5ecd052db7b"},
  };
  EXPECT_EQ(r.headers, expected);
  EXPECT_EQ(r.method, platform::HttpsMethod::get);
  EXPECT_EQ(r.host, "127.0.0.1");
  EXPECT_EQ(r.port, 8443);
  EXPECT_EQ(r.target, "/v2/state");
  EXPECT_EQ(r.user_agent, "Marevo B+");
  EXPECT_EQ(r.body, "");
  EXPECT_EQ(r.ca_file, "/tmp/ca.pem");
  EXPECT_EQ(r.stop, client.config.stop);
  EXPECT_EQ(r.proxy, "");
  // The reply limit is 4 MiB, which is 4194304 bytes.
  EXPECT_EQ(r.max_body_bytes, 4u * 1024 * 1024);
}

TEST(CloudHttp, SignsTheBodyThePathWithoutItsQueryAndAnyKeyLength) {
  struct Case {
    const char* what;
    CloudSession session;
    const char* method;
    const char* path;
    const char* body;
    const char* signature;
  };
  // The query case expects the same signature as the known vector, because method, session, body
  // and the path before the question mark are all equal. If the query were signed, the two would
  // differ. The POST case shows a signature over a body, and the last case uses a secret of 100
  // characters.
  const Case cases[] = {
      {"a body", kSession, "POST", "/v2/brush/open", R"({"requestId":"r1","starter":true})",
       "4f5c15bb504ed1886ea86d013e4cde78575c59ce6d09fe833b0005acb33423d5"},
      {"a query is sent but not signed", kSession, "GET", "/v2/state?includeDeleted=1", "",
       "acf7221dc2d8936003c975ea005a261bd85b68024af8f4cdf425b5ecd052db7b"},
      {"a secret longer than a block",
       {"acct-1", "tok", std::string(100, 'k')},
       "GET",
       "/v2/state",
       "",
       "ebb13f9f4043d36661ff08ea54f40218422044ee06a6bb77bed110947dc447f1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Client client;
    client.https->queue_reply(200);
    // The reply is ignored on purpose: only what was sent is looked at, and the target must still
    // carry the query that the signature leaves out.
    client.send(&c.session, c.method, c.path, c.body, std::nullopt);
    const auto sent = client.https->requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(header(sent[0].headers, "X-MR-Signature"), c.signature);
    EXPECT_EQ(sent[0].target, c.path);
    EXPECT_EQ(sent[0].body, c.body);
  }
}

// A signed request starts with its five signing headers, then the content type, then the extras in
// the caller's order. An unsigned one has only the version and, if given, the content type.
TEST(CloudHttp, HeadersKeepTheirOrder) {
  const std::vector<CloudHeader> extra = {
      {"If-Match", "\"rev-3\""}, {"X-MR-Work-Kind", "fish"}, {"X-MR-Work-Name", ""}, {"X-MR-Work-Meta", "%7B%7D"}};
  Client client;
  // No reply is queued for these three sends. Their results are dropped, and the requests are
  // recorded all the same, as the size check below confirms.
  client.send(&kSession, "PUT", "/v2/works/w1", "\x89PNG", "image/png", extra);
  client.send(nullptr, "POST", "/v2/auth/anonymous", "{}", "application/json", {});
  client.send(nullptr, "GET", "/v2/auth/devices");
  const auto sent = client.https->requests();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(
      names(sent[0].headers),
      (std::vector<std::string>{"Authorization", "X-MR-Timestamp", "X-MR-Nonce", "X-MR-Version", "X-MR-Signature",
                                "Content-Type", "If-Match", "X-MR-Work-Kind", "X-MR-Work-Name", "X-MR-Work-Meta"}));
  // An empty extra is sent with its empty value and not dropped.
  EXPECT_EQ(header(sent[0].headers, "X-MR-Work-Name"), "");
  EXPECT_EQ(sent[0].method, platform::HttpsMethod::put);
  EXPECT_EQ(sent[1].headers,
            (std::vector<CloudHeader>{{"X-MR-Version", "0.1.2"}, {"Content-Type", "application/json"}}));
  EXPECT_EQ(sent[1].method, platform::HttpsMethod::post);
  EXPECT_EQ(sent[2].headers, (std::vector<CloudHeader>{{"X-MR-Version", "0.1.2"}}));
  // An unsigned request draws no nonce.
  EXPECT_EQ(client.random_calls, 1);
}

// Each row goes through validate_request_target alone, and a refused row also through the whole
// request, so the check cannot be right in the function yet skipped on the way out.
TEST(CloudHttp, TheTargetRule) {
  struct Case {
    const char* method;
    // A std::string and not a char pointer, so that the row with a NUL keeps all its 10 bytes: six
    // before the NUL, the NUL itself and three after it. A pointer would end at the NUL and test a
    // valid path.
    std::string path;
    const char* signed_path;  // nullptr: refused
  };
  // An accepted row yields the path up to the question mark, so "/v2/works?a=b&c=d" gives
  // "/v2/works", and a bare trailing question mark is cut as well. The query is looser than the
  // path: a percent sign passes there, while "/v2/st%41te" is refused.
  const Case cases[] = {
      {"GET", "/v2/state", "/v2/state"},
      {"DELETE", "/v2/works/abc_-1", "/v2/works/abc_-1"},
      {"PUT", "/v2/works/a.b~c", "/v2/works/a.b~c"},
      {"GET", "/v2/works?includeDeleted=1", "/v2/works"},
      {"GET", "/v2/works?a=b&c=d", "/v2/works"},
      {"GET", "/v2/works?a=[x]|^%20", "/v2/works"},
      {"POST", "/v2/auth/anonymous?", "/v2/auth/anonymous"},
      // The method: exactly one of four.
      {"get", "/v2/state", nullptr},
      {"PATCH", "/v2/state", nullptr},
      {"HEAD", "/v2/state", nullptr},
      {"GET ", "/v2/state", nullptr},
      // The prefix and the pieces.
      {"GET", "/v2/", nullptr},
      {"GET", "/v2", nullptr},
      {"GET", "/v1/state", nullptr},
      {"GET", "v2/state", nullptr},
      {"GET", "/V2/state", nullptr},
      {"GET", "/v2//state", nullptr},
      {"GET", "/v2/state/", nullptr},
      {"GET", "/v2/works/../state", nullptr},
      {"GET", "/v2/./state", nullptr},
      {"GET", "/v2/..", nullptr},
      {"GET", "/v2/works/.", nullptr},
      {"GET", "/v2/?x=1", nullptr},
      // Bytes of the path part.
      {"GET", "/v2/st ate", nullptr},
      {"GET", "/v2/st%41te", nullptr},
      {"GET", "/v2/st+ate", nullptr},
      {"GET", "/v2/st\xc3\xa4te", nullptr},
      {"GET", "/v2/state#x", nullptr},
      {"GET", "/v2/{id}", nullptr},
      {"GET", std::string("/v2/st\0ate", 10), nullptr},
      // Bytes of the query.
      {"GET", "/v2/works?a b", nullptr},
      {"GET", "/v2/works?a#b", nullptr},
      {"GET", "/v2/works?a\\b", nullptr},
      {"GET", "/v2/works?a\"b", nullptr},
      {"GET", "/v2/works?<b>", nullptr},
      {"GET", "/v2/works?a`b", nullptr},
      {"GET", "/v2/works?{b}", nullptr},
      {"GET", "/v2/works?a\x7f", nullptr},
      {"GET", "/v2/works?a\xc3\xa4", nullptr},
      {"GET", "/v2/works?a\r\nX-Evil: 1", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    const std::optional<std::string> result = cloud::validate_request_target(c.method, c.path);
    if (c.signed_path) {
      EXPECT_EQ(result, std::optional<std::string>(c.signed_path));
      continue;
    }
    EXPECT_EQ(result, std::nullopt);
    // Refused before anything is sent, signed or not.
    Client client;
    // The cast gives both list entries one type. A plain nullptr next to &kSession would leave the
    // element type of the list undeducible.
    for (const CloudSession* session : {static_cast<const CloudSession*>(nullptr), &kSession}) {
      EXPECT_EQ(client.send(session, c.method, c.path),
                cloud::CloudHttpResult(CloudHttpFailure{CloudHttpFailureKind::invalid_request}));
    }
    EXPECT_TRUE(client.https->requests().empty());
  }
}

// Extra headers may use just four names, matched with their exact letter case. Values, and the
// content type too, may hold bytes 32 to 126 only, which keeps a line break from starting a header
// of its own.
TEST(CloudHttp, TheHeaderRule) {
  struct Case {
    const char* what;
    std::vector<CloudHeader> extra;
    std::optional<std::string> content_type;
    bool accepted;
  };
  // The printable row touches both ends of the range, space (32) and tilde (126). Tab (9) and DEL
  // (127) lie outside it, and the NUL row needs its explicit length of 3 or the value would end
  // after "a".
  const Case cases[] = {
      {"the four names",
       {{"X-MR-Work-Kind", "fish"}, {"X-MR-Work-Name", "a"}, {"X-MR-Work-Meta", "b"}, {"If-Match", "c"}},
       std::nullopt,
       true},
      {"an empty value", {{"X-MR-Work-Name", ""}}, std::nullopt, true},
      {"every printable byte", {{"If-Match", " !~azAZ09\"'<>{}"}}, "image/png; x=\"y\"", true},
      {"another letter case", {{"if-match", "c"}}, std::nullopt, false},
      {"another name", {{"X-MR-Work-Size", "1"}}, std::nullopt, false},
      {"one of the host's own", {{"Authorization", "Bearer x"}}, std::nullopt, false},
      {"the content type as an extra", {{"Content-Type", "text/plain"}}, std::nullopt, false},
      {"an empty name", {{"", "x"}}, std::nullopt, false},
      {"a tab", {{"If-Match", "a\tb"}}, std::nullopt, false},
      {"a line break", {{"If-Match", "a\r\nX-Evil: 1"}}, std::nullopt, false},
      {"DEL", {{"If-Match", "a\x7f"}}, std::nullopt, false},
      {"a byte above 126", {{"X-MR-Work-Name", "caf\xc3\xa9"}}, std::nullopt, false},
      {"a NUL", {{"If-Match", std::string("a\0b", 3)}}, std::nullopt, false},
      {"a content type with a tab", {}, "image/png\t", false},
      {"a content type with a line break", {}, "image/png\r\nX-Evil: 1", false},
      {"a content type above 126", {}, "image/p\xc3\xa4ng", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Client client;
    // Queued for refused rows as well, where it stays unused. Without it an accepted row would
    // have no reply to return.
    client.https->queue_reply(204);
    const auto result = client.send(&kSession, "PUT", "/v2/works/w1", "", c.content_type, c.extra);
    if (c.accepted) {
      EXPECT_TRUE(std::holds_alternative<cloud::CloudHttpReply>(result));
      EXPECT_EQ(client.https->requests().size(), 1u);
    } else {
      // The whole request is refused, not just the bad header left out.
      EXPECT_EQ(result, cloud::CloudHttpResult(CloudHttpFailure{CloudHttpFailureKind::invalid_request}));
      EXPECT_TRUE(client.https->requests().empty());
    }
  }
}

// A token needs at least one ordinary character, may end in at most two pads, and has at most 512
// characters with the pads counted. The account and the secret must not be empty.
TEST(CloudHttp, TheSessionRule) {
  // With 510 characters here, adding "==" or "bb" gives exactly 512 and passes, while "bbb" or
  // "b==" gives 513 and fails.
  const std::string base = std::string(510, 'a');
  struct Case {
    const char* what;
    CloudSession session;
    bool valid;
  };
  const Case cases[] = {
      {"512 characters ending in ==", {"acct", base + "==", "s"}, true},
      {"512 characters of token", {"acct", base + "bb", "s"}, true},
      {"one pad", {"acct", "abc=", "s"}, true},
      {"every character allowed", {"acct", "AZaz09-._~+/", "s"}, true},
      {"513 characters", {"acct", base + "bbb", "s"}, false},
      {"513 ending in ==", {"acct", base + "b==", "s"}, false},
      {"three pads", {"acct", "abc===", "s"}, false},
      {"only pads", {"acct", "==", "s"}, false},
      {"one pad alone", {"acct", "=", "s"}, false},
      {"empty", {"acct", "", "s"}, false},
      {"a pad inside", {"acct", "a=b", "s"}, false},
      {"a space", {"acct", "a b", "s"}, false},
      {"a line break", {"acct", "ab\r\nX-Evil: 1", "s"}, false},
      {"a non-ASCII byte", {"acct", "ab\xc3\xa4", "s"}, false},
      {"a percent", {"acct", "a%41", "s"}, false},
      {"no account", {"", "abc", "s"}, false},
      {"no secret", {"acct", "abc", ""}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(cloud::valid_session_token(c.session), c.valid);
    // Valid sessions stop here. The rest shows that send applies the same rule and reports
    // invalid_session with nothing sent.
    if (c.valid) continue;
    Client client;
    EXPECT_EQ(client.send(&c.session, "GET", "/v2/state"),
              cloud::CloudHttpResult(CloudHttpFailure{CloudHttpFailureKind::invalid_session}));
    EXPECT_TRUE(client.https->requests().empty());
  }
}

TEST(CloudHttp, NoTimeStampOrNonceSendsNothing) {
  {
    Client client;
    // One second before the epoch, the nearest whole second that must be refused.
    client.config.clock = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(-1)); };
    EXPECT_EQ(client.send(&kSession, "GET", "/v2/state"),
              cloud::CloudHttpResult(CloudHttpFailure{CloudHttpFailureKind::clock_before_1970}));
    EXPECT_TRUE(client.https->requests().empty());
    // Unsigned requests carry no time stamp.
    client.https->queue_reply(200);
    EXPECT_TRUE(std::holds_alternative<cloud::CloudHttpReply>(client.send(nullptr, "POST", "/v2/auth/anonymous")));
  }
  {
    Client client;
    // The source reports failure by returning false. The request then has to fail, because a nonce
    // made from an unfilled buffer could repeat.
    client.config.random = [](std::span<std::uint8_t>) { return false; };
    EXPECT_EQ(client.send(&kSession, "GET", "/v2/state"),
              cloud::CloudHttpResult(CloudHttpFailure{CloudHttpFailureKind::random_failed}));
    EXPECT_TRUE(client.https->requests().empty());
    // The helper hands the failure on as an empty optional, not as 16 zero bytes.
    EXPECT_EQ(cloud::random_bytes_16(client.config.random), std::nullopt);
  }
  // The epoch itself is a time stamp.
  Client client;
  // A default time_point is the epoch, so this is the lower edge: 0 is accepted and printed as
  // "0", while -1 above is refused.
  client.config.clock = [] { return std::chrono::system_clock::time_point(); };
  client.https->queue_reply(200);
  client.send(&kSession, "GET", "/v2/state");
  ASSERT_EQ(client.https->requests().size(), 1u);
  EXPECT_EQ(header(client.https->requests()[0].headers, "X-MR-Timestamp"), "0");
}

// The first kind in a failure is the coarse one and the second keeps what the transport said. So
// trust_unreadable comes back as secure_channel, and stopped and malformed_address both as other,
// with the exact cause still readable beside them.
TEST(CloudHttp, TransportOutcomesKeepTheirKindAndEveryStatusIsAReply) {
  struct Case {
    platform::HttpsOutcome outcome;
    cloud::CloudHttpResult expected;
  };
  using platform::HttpsFailure;
  using platform::HttpsFailureKind;
  const Case cases[] = {
      {HttpsFailure{HttpsFailureKind::offline},
       CloudHttpFailure{CloudHttpFailureKind::offline, HttpsFailureKind::offline}},
      {HttpsFailure{HttpsFailureKind::timeout},
       CloudHttpFailure{CloudHttpFailureKind::timeout, HttpsFailureKind::timeout}},
      {HttpsFailure{HttpsFailureKind::secure_channel},
       CloudHttpFailure{CloudHttpFailureKind::secure_channel, HttpsFailureKind::secure_channel}},
      {HttpsFailure{HttpsFailureKind::trust_unreadable},
       CloudHttpFailure{CloudHttpFailureKind::secure_channel, HttpsFailureKind::trust_unreadable}},
      {HttpsFailure{HttpsFailureKind::stopped},
       CloudHttpFailure{CloudHttpFailureKind::other, HttpsFailureKind::stopped}},
      {HttpsFailure{HttpsFailureKind::malformed_address},
       CloudHttpFailure{CloudHttpFailureKind::other, HttpsFailureKind::malformed_address}},
      {HttpsFailure{HttpsFailureKind::other}, CloudHttpFailure{CloudHttpFailureKind::other, HttpsFailureKind::other}},
      {HttpsFailure{HttpsFailureKind::too_large},
       CloudHttpFailure{CloudHttpFailureKind::too_large, HttpsFailureKind::too_large}},
  };
  for (const Case& c : cases) {
    Client client;
    client.https->queue(c.outcome);
    EXPECT_EQ(client.send(&kSession, "GET", "/v2/state"), c.expected);
  }
  // A status is never turned into a failure here, not even 401 or 503. The Location header with
  // 302 must not be followed, and 429 or 503 must not be retried, hence the check for exactly one
  // request.
  for (long status : {101L, 204L, 302L, 401L, 429L, 503L}) {
    Client client;
    client.https->queue(platform::HttpsReply{status, {{"Location", "https://elsewhere/"}}, "body"});
    const auto result = client.send(&kSession, "GET", "/v2/state");
    ASSERT_TRUE(std::holds_alternative<cloud::CloudHttpReply>(result)) << status;
    // The transport holds the status as a long and the reply as an unsigned, so the cast keeps the
    // comparison between equal types.
    EXPECT_EQ(std::get<cloud::CloudHttpReply>(result).status, static_cast<unsigned>(status));
    EXPECT_EQ(std::get<cloud::CloudHttpReply>(result).body, "body");
    EXPECT_EQ(client.https->requests().size(), 1u);
  }
}

// Every request, signed or not, with a body or without, goes out with the
// same bounds: 5 s to resolve, 5 s to connect, 5 s to send, 10 s for each
// wait on the reply, and 120 s in all.
TEST(CloudHttp, EveryRequestHasTheSameBounds) {
  struct Case {
    const CloudSession* session;
    const char* method;
    const char* path;
    const char* body;
  };
  const Case cases[] = {{&kSession, "GET", "/v2/state", ""},
                        {nullptr, "POST", "/v2/auth/anonymous", "{}"},
                        {&kSession, "PUT", "/v2/works/w1", "\x89PNG"},
                        {&kSession, "DELETE", "/v2/works/w1", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    Client client;
    client.https->queue_reply(200);
    (void)client.send(c.session, c.method, c.path, c.body);
    ASSERT_EQ(client.https->requests().size(), 1u);
    // The bounds are in milliseconds and in the order given above the test, so 5 s is 5000 and 120
    // s is 120000.
    EXPECT_EQ(client.https->requests()[0].bounds, (platform::HttpsBounds{5000, 5000, 5000, 10000, 120000}));
  }
}

// The system's proxy is asked about the service's origin before each
// request, and only for one that passed its checks.
TEST(CloudHttp, TheSystemsProxyIsAskedForEachRequest) {
  struct Case {
    const char* what;
    std::vector<std::string> answers;
    const char* proxy;  // nullptr: nothing sent
  };
  // An HTTP proxy loses its scheme and is passed on as host and port. A SOCKS answer is skipped,
  // so the direct answer after it is used, and with SOCKS alone no way remains and nothing is
  // sent.
  const Case cases[] = {
      {"straight", {"direct://"}, ""},
      {"an HTTP proxy", {"http://proxy.example:3128"}, "proxy.example:3128"},
      {"SOCKS, then straight", {"socks5://s.example:1080", "direct://"}, ""},
      {"SOCKS alone", {"socks5://s.example:1080"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Client client;
    auto resolver = std::make_shared<platform::sim::FixedProxyResolver>(c.answers);
    client.config.proxies = resolver;
    client.https->queue_reply(200);
    const auto result = client.send(&kSession, "GET", "/v2/state");
    // Exactly one question per request, and it names the origin with a slash, not the path
    // "/v2/state".
    EXPECT_EQ(resolver->urls(), std::vector<std::string>{"https://127.0.0.1:8443/"});
    if (!c.proxy) {
      // Only the coarse kind is set, since the transport was never reached. An offline failure
      // from the transport carries its own kind as well.
      EXPECT_EQ(result, cloud::CloudHttpResult(CloudHttpFailure{CloudHttpFailureKind::offline}));
      EXPECT_TRUE(client.https->requests().empty());
      continue;
    }
    ASSERT_EQ(client.https->requests().size(), 1u);
    EXPECT_EQ(client.https->requests()[0].proxy, c.proxy);
  }
  Client client;
  // No answers are needed, because only the recorded questions are looked at.
  auto resolver = std::make_shared<platform::sim::FixedProxyResolver>();
  client.config.proxies = resolver;
  (void)client.send(&kSession, "GET", "/v2/../state");
  EXPECT_TRUE(resolver->urls().empty()) << "a refused request asks nothing";
}

}  // namespace
