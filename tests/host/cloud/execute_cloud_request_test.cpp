// The route table at work over the scripted HTTPS stack: what is refused
// before anything is sent, what goes out, what the credentials become and
// what a page gets back.
#include "cloud/execute_cloud_request.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/base64.hpp"
#include "base/crypto_bytes.hpp"
#include "base/ed25519.hpp"
#include "base/strict_json.hpp"
#include "cloud/canonical_json.hpp"
#include "cloud/cloud_errors.hpp"
#include "platform/sim/scripted_https.hpp"
#include "support/cloud_config.hpp"
#include "support/fake_cloud.hpp"
#include "support/files.hpp"
#include "support/scratch_folder.hpp"

namespace {

using base::Json;
using cloud::CloudSession;
using cloud::Credentials;
using platform::HttpsFailure;
using platform::HttpsFailureKind;

// The anonymous sign-in tests expect this id in the request although nothing was stored before, so
// a record made under the test configuration gets the same id on every run. It must stay equal to
// the deviceId spelled out in the expected bodies below.
constexpr const char* kDeviceId = "00010203-0405-4607-8809-0a0b0c0d0e0f";
// The account matches the expectedAccountId used by most requests below. The token mixes letters
// with punctuation and ends in two equals signs, while "tok===" further down is refused as a bad
// session.
const CloudSession kSession{"acc-1", "tok.en~1+/==", "s3cr3t"};

// A constant seed gives the same pair on every run. Ed25519 signatures are deterministic too, so
// signing one payload twice yields identical text, and tests can rebuild a snapshot to compare
// instead of keeping the first one.
base::Ed25519KeyPair key_pair(std::uint8_t fill) {
  std::array<std::uint8_t, 32> seed{};
  seed.fill(fill);
  return base::ed25519_from_seed(seed);
}
// Its public key becomes the client's snapshot_key, so only snapshots signed with this pair can
// verify.
const base::Ed25519KeyPair kServer = key_pair(7);
// Makes signatures that are well formed but come from a key the client was not given.
const base::Ed25519KeyPair kOther = key_pair(8);

// ADD_FAILURE is used because an ASSERT macro cannot return from a function with a result. A bad
// fixture marks the test as failed and continues with a null value.
Json parse(const std::string& text) {
  auto json = base::parse_strict_json(text);
  if (!json) ADD_FAILURE() << "unparsable fixture " << text;
  return json.value_or(Json());
}

// All numbers here are integers, so the payload has a canonical text. Tests that need a refusal
// add a fraction or change a value afterwards.
Json payload_of(const std::string& account) {
  Json payload = parse(R"({"v":2,"revision":4,"status":"active","coins":12})");
  payload["accountId"] = account;
  return payload;
}

// {"payload", "signature"} as the service signs it: over the canonical
// text, or the compact text of a payload that has none.
Json snapshot_by(const base::Ed25519KeyPair& key, const Json& payload) {
  // Under safe_integers a payload holding a fraction such as 0.5 yields no text. The compact
  // fallback still produces a real signature over it, which lets a test show that such a snapshot
  // is refused even though it was signed with the right key.
  const auto text = cloud::canonical_json(payload, cloud::CanonicalNumbers::safe_integers);
  Json snapshot = Json::object();
  snapshot["payload"] = payload;
  snapshot["signature"] =
      base::base64_encode(base::ed25519_sign(key, base::as_bytes(text.value_or(base::compact_json(payload)))));
  return snapshot;
}

// A null snapshot leaves the key out of the reply entirely, whereas a null email is written as
// null. The secret is fixed, so tests can look for "fresh-secret" both in the stored record and in
// what a page receives.
std::string sign_in_reply(const std::string& account, const std::string& token, const Json& snapshot,
                          const Json& email = nullptr) {
  Json reply = Json::object();
  reply["accountId"] = account;
  reply["sessionToken"] = token;
  reply["sessionSecret"] = "fresh-secret";
  reply["email"] = email;
  if (!snapshot.is_null()) reply["snapshot"] = snapshot;
  return base::compact_json(reply);
}

std::string header(const platform::HttpsRequest& request, const std::string& name) {
  for (const auto& h : request.headers)
    if (h.name == name) return h.value;
  return "<none>";
}

// Each test gets a new instance, and so its own scratch folder, empty request log and client with
// nothing loaded. Tests arrange the stored credentials, queue replies, call run() and then compare
// the response, the recorded requests and the file on disk.
class ExecuteCloudRequest : public testing::Test {
 protected:
  // home and https have initializers and are ready before this body runs. The snapshot key is
  // replaced before the client is built from the configuration, otherwise the snapshots signed
  // with kServer would not verify.
  ExecuteCloudRequest() {
    cloud::CloudConfig config = test_support::cloud_config(https, home / "local");
    config.snapshot_key = kServer.public_key;
    client = std::make_unique<cloud::CloudClient>(config, cloud::credentials_file_of(config, home / "secret"));
  }

  // Writes the file only. A client that has already loaded its credentials goes on using them, so
  // a test that stores after a run must also reset client->credentials. A failed assertion here
  // leaves this helper, not the calling test.
  void store(const Credentials& credentials) { ASSERT_TRUE(cloud::save_credentials(client->file, credentials).ok()); }
  void sign_in_as(const CloudSession& session) { store(Credentials{kDeviceId, session, std::nullopt, false}); }
  // Reads the file again rather than asking the client for what it holds, so a comparison shows
  // what was really saved. A load failure is recorded and then yields empty Credentials.
  Credentials on_disk() {
    auto loaded = cloud::load_credentials(client->file);
    EXPECT_TRUE(loaded.ok());
    return loaded.ok() ? loaded.value() : Credentials{};
  }

  // Reading must succeed for every request passed in, including the ones meant to be refused: a
  // read error counts as a broken test. The refusals checked below therefore come from
  // execute_cloud_request. Leaving host_only false takes the page's side, for which the typing
  // report is refused.
  base::Result<cloud::CloudResponse> run(const Json& request, bool host_only = false) {
    auto read = cloud::read_cloud_request(request);
    if (!read) ADD_FAILURE() << "unreadable request " << request.dump() << ": " << read.error();
    return cloud::execute_cloud_request(*client, read.value(), host_only);
  }
  // Without this overload a literal would convert to a JSON string value instead of being parsed
  // as a request.
  base::Result<cloud::CloudResponse> run(const char* text, bool host_only = false) {
    return run(parse(text), host_only);
  }

  // Declared first and so destroyed last, after the client and the HTTPS script that were set up
  // around it.
  test_support::ScratchFolder home{"marevo-cloud-routes"};
  // Shared between the client's configuration and the test, which queues replies and reads the
  // recorded requests through the same object.
  std::shared_ptr<platform::sim::ScriptedHttps> https = std::make_shared<platform::sim::ScriptedHttps>();
  // A pointer because the client can only be built in the constructor body, once the configuration
  // has its snapshot key.
  std::unique_ptr<cloud::CloudClient> client;
};

// The rest of the request is acceptable, so when a caller passes one bad part, metadata or bytes,
// that part is the reason for the refusal.
Json upload(const Json& metadata, const Json& bytes) {
  Json request = parse(R"({"method":"PUT","path":"/v2/works/w1","session":"required","expectedAccountId":"acc-1",
                           "contentType":"image/png"})");
  request["workMetadata"] = metadata;
  request["body"] = bytes;
  return request;
}

// Eight leading bytes that mark a PNG, then the values 0, 1, 2 and so on. The default of 4 gives
// 12 bytes ending in 0, 1, 2, 3, which the upload test compares with the body sent.
Json png(std::size_t extra = 4) {
  Json bytes = parse("[137,80,78,71,13,10,26,10]");
  for (std::size_t i = 0; i < extra; ++i) bytes.push_back(i);
  return bytes;
}

// Metadata with an accepted kind. Name and meta are left to the caller so that each can be pushed
// past its limit alone.
Json fish(const std::string& name, const Json& meta = Json::object()) {
  Json m = Json::object();
  m["kind"] = "fish";
  m["name"] = name;
  m["meta"] = meta;
  return m;
}

// Every case must give the same error, and no reply is queued because none should be needed. To
// add a case, start from a request that would pass and spoil one thing, or another rule may refuse
// it first.
TEST_F(ExecuteCloudRequest, RefusalsSendNothing) {
  // With a session in place, a case that slipped through would be sent or fail otherwise, and the
  // absence of a session cannot be what stops it.
  sign_in_as(kSession);
  // The last character lies outside the basic plane and takes two UTF-16 units, so 39 + 2 = 41.
  // Counted as characters the name has 40, so this case fails if the limit is ever measured that
  // way.
  const std::string long_name = std::string(39, 'a') + "\xf0\x9f\x90\x9f";  // 41 UTF-16 units
  Json webp = parse("[82,73,70,70,0,0,0,0,87,69,66,80]");
  // The leading bytes are right and only the last element is out of range, one above the largest
  // byte.
  Json byte_256 = png();
  byte_256.push_back(256);
  Json deep_meta = Json::array();
  // Each turn wraps the value in one more array, ending with 201 nested arrays. The object put
  // around them afterwards keeps this from being refused merely because meta is not an object.
  for (int i = 0; i < 200; ++i) deep_meta = Json::array({deep_meta});
  deep_meta = Json::object({{"x", deep_meta}});
  Json wide_meta = Json::object();
  // Unescaped the text is about 3,000 bytes and would fit. Escaped it is at least 3,000 x 3 =
  // 9,000, which passes 8,192, so the case shows that the limit applies to the escaped form.
  wide_meta["notes"] = std::string(3000, '{');  // 3 bytes each once escaped
  struct Case {
    const char* what;
    Json request;
  };
  const Case cases[] = {
      {"the typing report from a page",
       parse(R"({"method":"POST","path":"/v2/typing/report","session":"required","expectedAccountId":"acc-1",
                 "body":{"requestId":"typ_1","keys":3,"rhythm":{}}})")},
      {"an unlisted path",
       parse(R"({"method":"GET","path":"/v2/secrets","session":"required","expectedAccountId":"acc-1"})")},
      {"a work path without /blob on GET",
       parse(R"({"method":"GET","path":"/v2/works/w1","session":"required","expectedAccountId":"acc-1"})")},
      {"a work path with /blob on DELETE",
       parse(R"({"method":"DELETE","path":"/v2/works/w1/blob","session":"required","expectedAccountId":"acc-1"})")},
      {"a dot in the identifier",
       parse(R"({"method":"DELETE","path":"/v2/works/w.1","session":"required","expectedAccountId":"acc-1"})")},
      {"session none on a signed route", parse(R"({"method":"GET","path":"/v2/state","session":"none"})")},
      {"session required on anonymous sign-in",
       parse(R"({"method":"POST","path":"/v2/auth/anonymous","session":"required","expectedAccountId":"acc-1"})")},
      {"an expected account with session none",
       parse(R"({"method":"POST","path":"/v2/auth/email/send","session":"none","expectedAccountId":"acc-1",
                 "body":{"email":"a@b.c"}})")},
      {"no expected account on a required route",
       parse(R"({"method":"GET","path":"/v2/auth/devices","session":"required"})")},
      {"no expected account on e-mail with a session",
       parse(R"({"method":"POST","path":"/v2/auth/email/send","session":"required","body":{"email":"a@b.c"}})")},
      {"a content type off the upload",
       parse(R"({"method":"GET","path":"/v2/state","session":"required","contentType":"text/plain"})")},
      {"work metadata off the upload", parse(R"({"method":"GET","path":"/v2/state","session":"required",
                 "workMetadata":{"kind":"fish","name":"a","meta":{}}})")},
      {"If-Match off upload and delete",
       parse(R"({"method":"GET","path":"/v2/state","session":"required","ifMatch":"x"})")},
      {"a body on a route without one", parse(R"({"method":"GET","path":"/v2/state","session":"required","body":{}})")},
      {"a body on sign-out",
       parse(
           R"({"method":"POST","path":"/v2/auth/logout","session":"required","expectedAccountId":"acc-1","body":{}})")},
      {"an extra key in the e-mail body",
       parse(R"({"method":"POST","path":"/v2/auth/email/send","session":"none","body":{"email":"a@b.c","x":1}})")},
      {"an e-mail of 321 bytes",
       [] {
         Json r = parse(R"({"method":"POST","path":"/v2/auth/email/send","session":"none"})");
         // The nested braces build an object with one key, not an array, because the inner pair
         // starts with a string. The long value is made in code, which is why this case is a
         // lambda called on the spot.
         r["body"] = {{"email", std::string(321, 'e')}};
         return r;
       }()},
      {"an empty code",
       parse(
           R"({"method":"POST","path":"/v2/auth/email/verify","session":"none","body":{"email":"a@b.c","code":""}})")},
      {"a request id with a dot",
       parse(R"({"method":"POST","path":"/v2/daily/claim","session":"required","expectedAccountId":"acc-1",
                 "body":{"requestId":"r.1"}})")},
      {"starter not a boolean",
       parse(R"({"method":"POST","path":"/v2/brush/open","session":"required","expectedAccountId":"acc-1",
                 "body":{"requestId":"r1","starter":1}})")},
      {"spent not an object",
       parse(R"({"method":"POST","path":"/v2/brush/spend","session":"required","expectedAccountId":"acc-1",
                 "body":{"requestId":"r1","workId":"w1","spent":[]}})")},
      {"a daily claim without a body",
       parse(R"({"method":"POST","path":"/v2/daily/claim","session":"required","expectedAccountId":"acc-1"})")},
      {"If-Match with a control byte",
       parse(
           R"({"method":"DELETE","path":"/v2/works/w1","session":"required","expectedAccountId":"acc-1","ifMatch":"a\tb"})")},
      {"If-Match of 161 bytes",
       [] {
         Json r =
             parse(R"({"method":"DELETE","path":"/v2/works/w1","session":"required","expectedAccountId":"acc-1"})");
         r["ifMatch"] = std::string(161, 'e');
         return r;
       }()},
      {"If-Match with a byte above 126",
       parse(
           R"({"method":"DELETE","path":"/v2/works/w1","session":"required","expectedAccountId":"acc-1","ifMatch":"\u00e9"})")},
      {"an upload without metadata",
       parse(R"({"method":"PUT","path":"/v2/works/w1","session":"required","expectedAccountId":"acc-1",
                 "contentType":"image/png","body":[137,80,78,71,13,10,26,10]})")},
      {"an upload as image/webp",
       [&] {
         Json r = upload(fish("Koi"), png());
         r["contentType"] = "image/webp";
         return r;
       }()},
      {"a kind that is not fish or plant",
       [&] {
         Json m = fish("Koi");
         // Overwrites the valid kind from fish(), leaving name, meta and bytes acceptable.
         m["kind"] = "decor";
         return upload(m, png());
       }()},
      {"a name of 41 UTF-16 units", upload(fish(long_name), png())},
      {"a name of spaces only", upload(fish("   "), png())},
      {"an empty name", upload(fish(""), png())},
      {"meta not an object", upload(fish("Koi", parse("[1]")), png())},
      {"meta too deep to write", upload(fish("Koi", deep_meta), png())},
      {"meta past 8192 bytes once escaped", upload(fish("Koi", wide_meta), png())},
      {"WebP bytes", upload(fish("Koi"), webp)},
      {"a byte of 256", upload(fish("Koi"), byte_256)},
      {"bytes not an array", upload(fish("Koi"), "iVBORw0KGgo=")},
      {"no bytes", upload(fish("Koi"), Json::array())},
  };
  for (const Case& c : cases) {
    const auto result = run(c.request);
    // error() is read only when the call failed. A request that got through shows up as "sent" in
    // the mismatch, next to the name of its case.
    EXPECT_EQ(result.ok() ? std::string("sent") : result.error(), cloud::kInvalidCloudRequest) << c.what;
  }
  // One check after the loop covers all the cases, since the log is never cleared in between.
  EXPECT_TRUE(https->requests().empty());
}

// The accepted side of the upload limits, with the exact bytes and headers that leave the client.
TEST_F(ExecuteCloudRequest, AFortyUnitNameWithFractionsInItsMetadataUploads) {
  sign_in_as(kSession);
  https->queue_reply(201, R"({"id":"w1","sessionToken":"leak"})");
  // 38 letters plus a character of two units make 40, one below the name refused above.
  const std::string name = std::string(38, 'a') + "\xf0\x9f\x90\x9f";  // 40 UTF-16 units
  // Fractions are accepted in metadata, unlike in a signed snapshot payload. The keys are out of
  // order on purpose, and 1e21 and 1e-7 sit where JavaScript switches to exponents, so both
  // sorting and number text are exercised.
  const Json meta = parse(R"({"inkRatios":{"gold":0.25,"jade":0.1},"eyes":[[0.3,0.42],[0.7,0.42]],"aspect":1.5,
                              "Big":1e21,"tiny":1e-7})");
  Json request = upload(fish(name, meta), png());
  // The inner quotes belong to the value and must arrive in the header unchanged.
  request["ifMatch"] = "\"rev-3\"";
  const auto result = run(request);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value().status, 201u);
  // The sessionToken in the queued reply is gone, while the rest is handed on.
  EXPECT_EQ(result.value().data, parse(R"({"id":"w1"})"));

  const auto sent = https->requests();
  ASSERT_EQ(sent.size(), 1u);
  const platform::HttpsRequest& put = sent[0];
  EXPECT_EQ(put.method, platform::HttpsMethod::put);
  EXPECT_EQ(put.target, "/v2/works/w1");
  std::vector<std::string> names;
  for (const auto& h : put.headers) names.push_back(h.name);
  // Comparing whole vectors fixes the order and also fails on an additional, missing or repeated
  // header.
  EXPECT_EQ(names, (std::vector<std::string>{"Authorization", "X-MR-Timestamp", "X-MR-Nonce", "X-MR-Version",
                                             "X-MR-Signature", "Content-Type", "If-Match", "X-MR-Work-Kind",
                                             "X-MR-Work-Name", "X-MR-Work-Meta"}));
  EXPECT_EQ(header(put, "Content-Type"), "image/png");
  EXPECT_EQ(header(put, "If-Match"), "\"rev-3\"");
  EXPECT_EQ(header(put, "X-MR-Work-Kind"), "fish");
  // The name is escaped byte by byte from its UTF-8 form, so the four bytes of the last character
  // become four percent groups and the header stays ASCII.
  EXPECT_EQ(header(put, "X-MR-Work-Name"), std::string(38, 'a') + "%F0%9F%90%9F");
  // Sorted keys, the numbers as the page's JSON.stringify writes them.
  EXPECT_EQ(header(put, "X-MR-Work-Meta"),
            cloud::escape_uri_component(R"({"Big":1e+21,"aspect":1.5,"eyes":[[0.3,0.42],[0.7,0.42]],)"
                                        R"("inkRatios":{"gold":0.25,"jade":0.1},"tiny":1e-7})"));
  // The length is given because the body contains a zero byte. Without it the string would end
  // after the first 8 of the 12 bytes.
  EXPECT_EQ(put.body, std::string("\x89PNG\r\n\x1a\n\x00\x01\x02\x03", 12));
}

TEST_F(ExecuteCloudRequest, AnonymousSignInSendsTheDeviceAndStoresTheSession) {
  // No file yet: a fresh record is made and its device id is the one sent.
  https->queue_reply(200, sign_in_reply("acc-9", "tok9", snapshot_by(kServer, payload_of("acc-9"))));
  // The page sends no body of its own; the one checked below is made by the client.
  const auto result = run(R"({"method":"POST","path":"/v2/auth/anonymous","session":"none"})");
  ASSERT_TRUE(result.ok()) << result.error();
  const auto sent = https->requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, R"({"deviceId":"00010203-0405-4607-8809-0a0b0c0d0e0f","deviceName":"Marevo for Linux",)"
                          R"("appVersion":"0.1.2"})");
  // Just two headers: with session none there is no Authorization, timestamp, nonce or signature.
  EXPECT_EQ(sent[0].headers,
            (std::vector<platform::HttpsHeader>{{"X-MR-Version", "0.1.2"}, {"Content-Type", "application/json"}}));

  Json expected = Json::object();
  expected["accountId"] = "acc-9";
  expected["email"] = nullptr;
  // Signing again gives the same text as in the queued reply. Because the whole object is
  // compared, this also proves that token and secret were left out.
  expected["snapshot"] = snapshot_by(kServer, payload_of("acc-9"));
  EXPECT_EQ(result.value().status, 200u);
  EXPECT_EQ(result.value().data, expected);
  // The token and secret withheld from the page are on disk, under the device id that was sent,
  // and the null e-mail is stored as no value.
  EXPECT_EQ(on_disk(), (Credentials{kDeviceId, CloudSession{"acc-9", "tok9", "fresh-secret"}, std::nullopt, false}));

  // Signed in now: a second anonymous sign-in is refused unsent.
  EXPECT_EQ(run(R"({"method":"POST","path":"/v2/auth/anonymous","session":"none"})").error(), "cloud_signed_out");
  EXPECT_EQ(https->requests().size(), 1u);
}

// An HTTP error is still an answered call: run() succeeds and carries the status, while the
// credentials change behind it.
TEST_F(ExecuteCloudRequest, ARevokedSessionSignsOutForGood) {
  sign_in_as(kSession);
  https->queue_reply(401, R"({"error":{"code":"session_expired"}})");
  const auto result = run(R"({"method":"GET","path":"/v2/state","session":"required"})");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value().status, 401u);
  EXPECT_EQ(result.value().data, parse(R"({"code":"session_expired","retryAfter":null,"minVersion":null})"));
  // The device id survives, the session goes, and reauth_required is set. That mark is what makes
  // the calls below answer "cloud_signed_out" instead of the "no_session" given to a client that
  // never signed in.
  EXPECT_EQ(on_disk(), (Credentials{kDeviceId, std::nullopt, std::nullopt, true}));

  // Anonymous sign-in is refused as well, so a revoked user is not quietly moved to a new account.
  // Signing in by e-mail remains possible, as a later test does with the same mark set.
  EXPECT_EQ(run(R"({"method":"POST","path":"/v2/auth/anonymous","session":"none"})").error(), "cloud_signed_out");
  EXPECT_EQ(run(R"({"method":"GET","path":"/v2/state","session":"required"})").error(), "cloud_signed_out");
  EXPECT_EQ(https->requests().size(), 1u);
}

// Three things must meet before the session is dropped: status 401 or 403, a code that speaks of
// the session, and a request that was signed. Each kept case lacks one of them. An empty 401
// counts as unauthorized and does drop it.
TEST_F(ExecuteCloudRequest, OnlyASessionCodeOnASignedRequestDropsTheSession) {
  struct Case {
    const char* what;
    long status;
    const char* reply;
    bool signed_request;
    bool dropped;
  };
  const Case cases[] = {
      {"403 session_revoked", 403, R"({"code":"session_revoked"})", true, true},
      {"401 with no usable code reads unauthorized", 401, "", true, true},
      {"403 other code", 403, R"({"error":"forbidden"})", true, false},
      {"500 session_expired", 500, R"({"error":{"code":"session_expired"}})", true, false},
      {"401 to an unsigned request", 401, R"({"error":{"code":"invalid_session"}})", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sign_in_as(kSession);
    // Rewriting the file is not enough, since the client still holds the result of the previous
    // case. After the first case, which drops the session, the next signed request would otherwise
    // be refused unsent.
    client->credentials.lock()->reset();
    https->queue_reply(c.status, c.reply);
    const auto result = c.signed_request ? run(R"({"method":"GET","path":"/v2/state","session":"required"})")
                                         : run(R"({"method":"POST","path":"/v2/auth/email/send","session":"none",
                                      "body":{"email":"a@b.c"}})");
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value().status, static_cast<unsigned>(c.status));
    // Session and mark must move together: dropped means no session and reauth_required set, kept
    // means the reverse.
    EXPECT_EQ(on_disk().session.has_value(), !c.dropped);
    EXPECT_EQ(on_disk().reauth_required, c.dropped);
  }
}

// A page gets the same three fields whatever the service replied, with null for what is missing or
// unusable.
TEST_F(ExecuteCloudRequest, ErrorDataFromTheReply) {
  sign_in_as(kSession);
  struct Case {
    long status;
    std::string reply;
    const char* data;
  };
  // The nested error object is tried first: retryAfter 5 inside wins over -1 outside. An unusable
  // nested value falls through, so code 7 gives way to "bad_input" outside. An error that is
  // itself a string serves as the code. Without a usable code the answer is "upgrade_required" for
  // 426 and "cloud_http_error" for the other statuses here, as with a code of 65 letters.
  const Case cases[] = {
      {429, R"({"retryAfter":30})", R"({"code":"cloud_http_error","retryAfter":30,"minVersion":null})"},
      {429, R"({"error":{"code":"slow_down","retryAfter":5},"retryAfter":-1})",
       R"({"code":"slow_down","retryAfter":5,"minVersion":null})"},
      {426, R"({"minVersion":"0.2.0","code":"Too-Old"})",
       R"({"code":"upgrade_required","retryAfter":null,"minVersion":"0.2.0"})"},
      {426, R"({"error":{"minVersion":7}})", R"({"code":"upgrade_required","retryAfter":null,"minVersion":null})"},
      {409, R"({"error":"conflict","code":"ignored"})", R"({"code":"conflict","retryAfter":null,"minVersion":null})"},
      {400, R"({"error":{"code":7},"code":"bad_input"})",
       R"({"code":"bad_input","retryAfter":null,"minVersion":null})"},
      {503, "not json", R"({"code":"cloud_http_error","retryAfter":null,"minVersion":null})"},
      {500, "{\"code\":\"" + std::string(65, 'a') + "\"}",
       R"({"code":"cloud_http_error","retryAfter":null,"minVersion":null})"},
      {302, R"({"minVersion":")" + std::string(257, '1') + R"("})",
       R"({"code":"cloud_http_error","retryAfter":null,"minVersion":null})"},
  };
  for (const Case& c : cases) {
    https->queue_reply(c.status, c.reply);
    const auto result =
        run(R"({"method":"GET","path":"/v2/auth/devices","session":"required","expectedAccountId":"acc-1"})");
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result.value().status, static_cast<unsigned>(c.status)) << c.reply;
    EXPECT_EQ(result.value().data, parse(c.data)) << c.reply;
  }
  // None of the statuses in the table is 401 or 403, so the session must outlast all of them.
  EXPECT_TRUE(on_disk().session.has_value());
}

TEST_F(ExecuteCloudRequest, NoTokenOrSecretReachesAPageAtAnyDepth) {
  sign_in_as(kSession);
  // Secrets sit at the top, in an array element, in an object below that and in an array deeper
  // still, so removal has to walk both objects and arrays.
  https->queue_reply(200, R"({"sessionToken":"t0","devices":[{"id":"d1","sessionToken":"t1",
      "more":{"sessionSecret":"s1","keep":[{"sessionToken":"t2","name":"laptop"}]}}]})");
  auto devices = run(R"({"method":"GET","path":"/v2/auth/devices","session":"required","expectedAccountId":"acc-1"})");
  ASSERT_TRUE(devices.ok()) << devices.error();
  // Only the secret keys disappear; the objects that held them stay, with their other members.
  EXPECT_EQ(devices.value().data, parse(R"({"devices":[{"id":"d1","more":{"keep":[{"name":"laptop"}]}}]})"));

  // A snapshot that is the reply itself, a nested secret inside its payload:
  // verified as signed, handed back without it.
  Json payload = payload_of("acc-1");
  payload["inner"] = {{"sessionSecret", "s2"}, {"n", 1}};
  // The signature covers inner.sessionSecret too. Removing secrets before verifying would change
  // the signed text and make a genuine snapshot fail, so the check has to come first.
  Json reply = snapshot_by(kServer, payload);
  reply["sessionToken"] = "t3";
  https->queue_reply(200, base::compact_json(reply));
  auto claim = run(R"({"method":"POST","path":"/v2/daily/claim","session":"required","expectedAccountId":"acc-1",
                       "body":{"requestId":"day-1"}})");
  ASSERT_TRUE(claim.ok()) << claim.error();
  const std::string text = cloud::serialize_cloud_response(claim.value());
  // Searching for "session" catches both key names, sessionToken and sessionSecret, at whatever
  // depth.
  EXPECT_EQ(text.find("session"), std::string::npos) << text;
  EXPECT_EQ(claim.value().data["payload"]["inner"], parse(R"({"n":1})"));

  // A sign-in reply: the new session is stored, and only its account shown.
  store(Credentials{kDeviceId, std::nullopt, std::nullopt, true});
  // The client still holds acc-1 from the calls above and would not look at the record just stored
  // without this.
  client->credentials.lock()->reset();
  Json signed_snapshot = snapshot_by(kServer, payload_of("acc-2"));
  signed_snapshot["payload"]["wallet"] = {{"sessionToken", "t4"}};
  // Adding the wallet made the first signature stale, so the changed payload is signed again. The
  // reply then verifies, and only the removal of the nested token is under test.
  signed_snapshot = snapshot_by(kServer, signed_snapshot["payload"]);
  https->queue_reply(200, sign_in_reply("acc-2", "tok2", signed_snapshot, "fish@example.com"));
  auto verify = run(R"({"method":"POST","path":"/v2/auth/email/verify","session":"none",
                        "body":{"email":"fish@example.com","code":"123456"}})");
  ASSERT_TRUE(verify.ok()) << verify.error();
  const std::string verified = cloud::serialize_cloud_response(verify.value());
  // These checks look for the values, so a token copied under a different key would be found as
  // well.
  EXPECT_EQ(verified.find("tok2"), std::string::npos) << verified;
  EXPECT_EQ(verified.find("t4"), std::string::npos) << verified;
  EXPECT_EQ(verified.find("fresh-secret"), std::string::npos) << verified;
  EXPECT_EQ(verify.value().data["email"], "fish@example.com");
  // Signing in by e-mail also clears the reauth_required mark that was stored before the call.
  EXPECT_EQ(on_disk(),
            (Credentials{kDeviceId, CloudSession{"acc-2", "tok2", "fresh-secret"}, "fish@example.com", false}));
}

// Two errors are told apart: "invalid_cloud_response" for a reply without the needed shape, and
// "invalid_cloud_snapshot" for a well-formed snapshot whose signature, numbers or account do not
// hold.
TEST_F(ExecuteCloudRequest, SnapshotsAreCheckedBeforeAnythingIsStored) {
  struct Case {
    const char* what;
    std::string reply;
    const char* error;
  };
  Json half = payload_of("acc-9");
  // With no canonical text, snapshot_by signs the compact one. The key is right and the signature
  // real, so the fraction is what gets this snapshot refused.
  half["ratio"] = 0.5;
  Json edited = snapshot_by(kServer, payload_of("acc-9"));
  // Changed from 12 to 13 after signing, so the signature no longer fits the payload.
  edited["payload"]["coins"] = 13;
  const Case cases[] = {
      {"no snapshot", sign_in_reply("acc-9", "tok9", nullptr), "invalid_cloud_response"},
      {"a snapshot without a signature", sign_in_reply("acc-9", "tok9", parse(R"({"payload":{"v":2}})")),
       "invalid_cloud_response"},
      {"a bad session", sign_in_reply("acc-9", "tok===", snapshot_by(kServer, payload_of("acc-9"))),
       "invalid_cloud_response"},
      {"unparsable", "{", "invalid_cloud_response"},
      {"signed by another key", sign_in_reply("acc-9", "tok9", snapshot_by(kOther, payload_of("acc-9"))),
       "invalid_cloud_snapshot"},
      {"an edited byte", sign_in_reply("acc-9", "tok9", edited), "invalid_cloud_snapshot"},
      {"a fraction in the payload", sign_in_reply("acc-9", "tok9", snapshot_by(kServer, half)),
       "invalid_cloud_snapshot"},
      {"another account's", sign_in_reply("acc-9", "tok9", snapshot_by(kServer, payload_of("acc-8"))),
       "invalid_cloud_snapshot"},
  };
  for (const Case& c : cases) {
    https->queue_reply(200, c.reply);
    const auto result = run(R"({"method":"POST","path":"/v2/auth/anonymous","session":"none"})");
    EXPECT_EQ(result.ok() ? std::string("passed") : result.error(), c.error) << c.what;
    // The record with its device id is on disk although the sign-in failed, but without session or
    // mark. That is also why the next case can send an anonymous sign-in with no reset in between.
    EXPECT_EQ(on_disk(), (Credentials{kDeviceId, std::nullopt, std::nullopt, false})) << c.what;
  }
}

// Checks made before sending come first, then the mapping of each transport failure to the error a
// page sees.
TEST_F(ExecuteCloudRequest, SessionRulesAndTransportFailures) {
  EXPECT_EQ(run(R"({"method":"GET","path":"/v2/state","session":"required"})").error(), "no_session");
  sign_in_as(kSession);
  // The call above made the client load a signed-out state, which would hide the session just
  // stored.
  client->credentials.lock()->reset();
  // The stored session belongs to acc-1, so a page that still expects acc-2 is stopped before its
  // request could act on the wrong account.
  EXPECT_EQ(run(R"({"method":"GET","path":"/v2/state","session":"required","expectedAccountId":"acc-2"})").error(),
            "stale_cloud_session");
  EXPECT_TRUE(https->requests().empty());

  struct Case {
    HttpsFailure failure;
    const char* error;
  };
  // Only offline and timeout become "cloud_offline"; the other kinds share one general error.
  const Case cases[] = {
      {{HttpsFailureKind::offline}, "cloud_offline"},
      {{HttpsFailureKind::timeout}, "cloud_offline"},
      {{HttpsFailureKind::secure_channel}, "cloud_transport_failed"},
      {{HttpsFailureKind::trust_unreadable}, "cloud_transport_failed"},
      {{HttpsFailureKind::too_large}, "cloud_transport_failed"},
      {{HttpsFailureKind::stopped}, "cloud_transport_failed"},
      {{HttpsFailureKind::malformed_address}, "cloud_transport_failed"},
      {{HttpsFailureKind::other}, "cloud_transport_failed"},
  };
  for (const Case& c : cases) {
    https->queue(c.failure);
    EXPECT_EQ(run(R"({"method":"GET","path":"/v2/works?includeDeleted=1","session":"required",
                      "expectedAccountId":"acc-1"})")
                  .error(),
              c.error);
  }
  // The query string is kept in the target. The request is in the log although its exchange
  // failed.
  EXPECT_EQ(https->requests().back().target, "/v2/works?includeDeleted=1");
  // A failed connection says nothing about the session, so it must not sign the user out.
  EXPECT_TRUE(on_disk().session.has_value());
}

TEST_F(ExecuteCloudRequest, AccountStateSignOutAndImages) {
  sign_in_as(kSession);
  // Replaces the record written just above to add the e-mail, which sign_in_as leaves out. No
  // reset is needed because the client has not loaded anything yet.
  store(Credentials{kDeviceId, kSession, "fish@example.com", false});
  const Json snapshot = snapshot_by(kServer, payload_of("acc-1"));
  Json state_reply = Json::object();
  state_reply["snapshot"] = snapshot;
  state_reply["other"] = 1;
  https->queue_reply(200, base::compact_json(state_reply));
  auto state = run(R"({"method":"GET","path":"/v2/state","session":"required"})");
  ASSERT_TRUE(state.ok()) << state.error();
  // The reply carries no e-mail, so the one expected here comes from the stored credentials. The
  // unrelated key "other" is not passed on.
  Json expected = {{"accountId", "acc-1"}, {"email", "fish@example.com"}, {"snapshot", snapshot}};
  EXPECT_EQ(state.value().data, expected);

  // The explicit length of 6 keeps the zero byte and what follows it.
  https->queue_reply(200, std::string("\x89PNG\0\xff", 6));
  auto image = run(R"({"method":"GET","path":"/v2/works/w1/blob","session":"required","expectedAccountId":"acc-1"})");
  ASSERT_TRUE(image.ok()) << image.error();
  // Image bytes reach the page as an array of numbers, and the zero and 255 show that nothing is
  // treated as text.
  EXPECT_EQ(image.value().data, parse("[137,80,78,71,0,255]"));
  // One byte over 2 MiB, that is 2,097,153 bytes.
  https->queue_reply(200, std::string(2 * 1024 * 1024 + 1, 'x'));
  EXPECT_EQ(
      run(R"({"method":"GET","path":"/v2/works/w1/blob","session":"required","expectedAccountId":"acc-1"})").error(),
      "invalid_cloud_response");

  https->queue_reply(200, "");
  auto out = run(R"({"method":"POST","path":"/v2/auth/logout","session":"required","expectedAccountId":"acc-1"})");
  ASSERT_TRUE(out.ok()) << out.error();
  // An empty reply to a sign-out is not an error and becomes null.
  EXPECT_EQ(out.value().data, nullptr);
  EXPECT_EQ(https->requests().back().body, "");
  // Signing out by choice leaves the same record as a revoked session: device id kept and
  // reauth_required set.
  EXPECT_EQ(on_disk(), (Credentials{kDeviceId, std::nullopt, std::nullopt, true}));
}

}  // namespace

namespace {

// Damaged credentials fail the call that finds them and are kept aside;
// the next sign-in starts a fresh record and is stored.
TEST_F(ExecuteCloudRequest, DamagedCredentialsAreKeptAsideAndASignInStartsAfresh) {
  const std::filesystem::path path = home / "local" / "cloud-credentials";
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The second case is readable JSON with a valid device id, and still counts as damaged because
  // it was not sealed.
  const Case cases[] = {
      {"8193 bytes", std::string(8193, 'x')},
      {"not sealed at all", R"({"device_id":"00010203-0405-4607-8809-0a0b0c0d0e0f"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Forces the next call to read the file. In the second round the client would otherwise use
    // the session it got in the first.
    client->credentials.lock()->reset();
    // Clears the copy set aside in the previous round, so the comparison below can only match
    // bytes moved in this one.
    std::filesystem::remove(path.string() + ".unreadable");
    test_support::write_bytes(path, c.bytes);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(R"({"method":"GET","path":"/v2/state","session":"required"})").error(), "cloud_storage_unavailable");
    // Finding damage does write to the error stream. Fetching the text also ends the capture,
    // which must happen before the next round starts another.
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(test_support::read_bytes(path.string() + ".unreadable"), c.bytes);

    // The log runs on across rounds, so the new request is counted from here.
    const std::size_t sent = https->requests().size();
    https->queue_reply(200, sign_in_reply("acc-9", "tok9", snapshot_by(kServer, payload_of("acc-9"))));
    const auto signed_in = run(R"({"method":"POST","path":"/v2/auth/anonymous","session":"none"})");
    ASSERT_TRUE(signed_in.ok()) << signed_in.error();
    EXPECT_EQ(https->requests().size(), sent + 1);
    const Credentials stored = on_disk();
    ASSERT_TRUE(stored.session.has_value());
    EXPECT_EQ(stored.session->account_id, "acc-9");
  }
}

TEST_F(ExecuteCloudRequest, ASessionThatCannotBeSavedIsNotKept) {
  // Makes the client load its signed-out state while the folder still works, so that the later
  // failures come from saving and not from reading.
  ASSERT_TRUE(run(R"({"method":"GET","path":"/v2/state","session":"required"})").error() == "no_session");
  // The folder gives way to a file: no save can land.
  std::filesystem::remove_all(home / "local");
  {
    // An ordinary file now has the folder's name, so no path below it can be opened or created.
    std::FILE* f = std::fopen((home / "local").c_str(), "wb");
    std::fclose(f);
  }
  // The reply is valid in every respect, which leaves the save as the one step that can fail.
  https->queue_reply(200, sign_in_reply("acc-9", "tok9", snapshot_by(kServer, payload_of("acc-9"))));
  EXPECT_EQ(run(R"({"method":"POST","path":"/v2/auth/anonymous","session":"none"})").error(),
            "cloud_storage_unavailable");
  // Still signed out as cached: the next sign-in is sent again.
  EXPECT_EQ(run(R"({"method":"GET","path":"/v2/state","session":"required"})").error(), "no_session");
  https->queue_reply(200, sign_in_reply("acc-9", "tok9", snapshot_by(kServer, payload_of("acc-9"))));
  EXPECT_EQ(run(R"({"method":"POST","path":"/v2/auth/anonymous","session":"none"})").error(),
            "cloud_storage_unavailable");
  // Both sign-ins went out. Had the first unsaved session been kept in memory, the second would
  // have been refused unsent.
  EXPECT_EQ(https->requests().size(), 2u);
}

// Covers a successful sign-in, a revoked session and a failed connection under one capture.
TEST_F(ExecuteCloudRequest, NothingOfARequestIsWrittenToTheErrorStream) {
  testing::internal::CaptureStderr();
  https->queue_reply(200, sign_in_reply("acc-9", "tok9", snapshot_by(kServer, payload_of("acc-9"))));
  EXPECT_TRUE(run(R"({"method":"POST","path":"/v2/auth/anonymous","session":"none"})").ok());
  https->queue_reply(401, R"({"error":"session_revoked"})");
  EXPECT_TRUE(run(R"({"method":"GET","path":"/v2/state","session":"required"})").ok());
  // The session was just dropped by the 401, but sending an e-mail code with session none needs
  // none, so this request still reaches the transport and fails there.
  https->queue(HttpsFailure{HttpsFailureKind::secure_channel});
  EXPECT_EQ(run(R"({"method":"POST","path":"/v2/auth/email/send","session":"none","body":{"email":"a@b.c"}})").error(),
            "cloud_transport_failed");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace

namespace {

// The same table over real HTTPS to the fake cloud: what reaches the wire.
TEST(CloudRoutesOnTheWire, RefusalsOpenNoConnectionAndTheSignInBodyIsExact) {
  platform::start_https();
  test_support::FakeCloud fake;
  test_support::ScratchFolder home{"marevo-cloud-wire-routes"};
  // Points the client at the fake server's port and gives it that server's CA file, so certificate
  // checks take part in the exchange.
  cloud::CloudConfig config = test_support::on_loopback(
      test_support::cloud_config(platform::make_system_https(), home / "local"), fake.port(), fake.ca_file());
  config.snapshot_key = kServer.public_key;
  cloud::CloudClient client(config, cloud::credentials_file_of(config, home / "secret"));
  // Same path as the fixture's run() with host_only false; value() requires that each request text
  // can be read.
  auto run = [&](const char* text) {
    return cloud::execute_cloud_request(client, cloud::read_cloud_request(parse(text)).value(), false);
  };

  // Nothing is stored in this home, yet the error is about the request and not "no_session", so
  // the route table is consulted before the session. The last case shows that a page cannot choose
  // the device id.
  for (const char* refused : {
           R"({"method":"POST","path":"/v2/typing/report","session":"required","expectedAccountId":"a",
               "body":{"requestId":"r","keys":1,"rhythm":{}}})",
           R"({"method":"GET","path":"/v2/works/w1","session":"required","expectedAccountId":"a"})",
           R"({"method":"POST","path":"/v2/auth/anonymous","session":"none","body":{"deviceId":"mine"}})",
       })
    EXPECT_EQ(run(refused).error(), "invalid_cloud_request") << refused;
  // Counts connections, not requests, so even a handshake without a request would be noticed.
  EXPECT_EQ(fake.connections(), 0);

  Json reply = parse(sign_in_reply("acc-9", "tok9", snapshot_by(kServer, payload_of("acc-9"))));
  fake.route("POST /v2/auth/anonymous", {{"status", 200}, {"json", reply}});
  // An empty object is accepted as the body here, whereas the one carrying a deviceId was refused
  // above.
  const auto signed_in = run(R"({"method":"POST","path":"/v2/auth/anonymous","session":"none","body":{}})");
  ASSERT_TRUE(signed_in.ok()) << signed_in.error();
  const auto seen = fake.requests();
  ASSERT_EQ(seen.size(), 1u);
  // The page's empty object is replaced by the client's own fields, and key order and spacing are
  // fixed because the raw text is compared.
  EXPECT_EQ(seen[0].body, R"({"deviceId":"00010203-0405-4607-8809-0a0b0c0d0e0f","deviceName":"Marevo for Linux",)"
                          R"("appVersion":"0.1.2"})");
  const std::string text = cloud::serialize_cloud_response(signed_in.value());
  EXPECT_EQ(text.find("tok9"), std::string::npos);
  EXPECT_EQ(text.find("fresh-secret"), std::string::npos);
}

}  // namespace
