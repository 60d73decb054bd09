// The server's signed snapshots: read in either form, and verified check by
// check against the snapshot key and the session in use.
#include "cloud/signed_snapshot.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/base64.hpp"
#include "base/crypto_bytes.hpp"
#include "base/ed25519.hpp"
#include "base/strict_json.hpp"
#include "cloud/canonical_json.hpp"

namespace {

using base::Json;
using cloud::SignedSnapshot;

// The seed is one byte value repeated 32 times, so a key pair is the same on each run, and two
// different fill values give two unrelated keys.
base::Ed25519KeyPair key_pair(std::uint8_t fill) {
  std::array<std::uint8_t, 32> seed{};
  seed.fill(fill);
  return base::ed25519_from_seed(seed);
}

// Signatures in these tests come from kServer unless a case says otherwise, and verify() checks
// against its public half. A signature by kOther has the right form and length and fails on the
// key alone.
const base::Ed25519KeyPair kServer = key_pair(7);
const base::Ed25519KeyPair kOther = key_pair(8);
// The account here has to equal the accountId in payload_with(), or the sound snapshots would be
// refused too.
const cloud::CloudSession kSession{"acc-1", "tok", "s3cr3t"};

// Bad text is recorded as a test failure and a null value is returned, so the caller goes on
// without touching an empty optional.
Json parse(const std::string& text) {
  auto json = base::parse_strict_json(text);
  if (!json) ADD_FAILURE() << "unparsable fixture " << text;
  return json.value_or(Json());
}

// An Ed25519 signature is 64 bytes, which base64 writes as 88 characters ending in "==". The cases
// that cut or edit the text rely on that shape.
std::string sign_text(const base::Ed25519KeyPair& key, const std::string& text) {
  return base::base64_encode(base::ed25519_sign(key, base::as_bytes(text)));
}

// The payload signed as the server signs it: over its canonical text, or,
// for a payload that has none, over its compact text.
SignedSnapshot signed_by(const base::Ed25519KeyPair& key, const Json& payload) {
  // A payload without canonical text still needs a signature, or its case could not be built. The
  // compact text stands in, made with the right key.
  const auto text = cloud::canonical_json(payload, cloud::CanonicalNumbers::safe_integers);
  return SignedSnapshot{payload, sign_text(key, text.value_or(base::compact_json(payload)))};
}

// Parses the sound payload anew on each call, so a change made for one case cannot leak into
// another. The change happens before signed_by() sees the payload, which makes the signature fit
// the changed content.
Json payload_with(const std::function<void(Json&)>& change) {
  Json payload = parse(R"({"v":2,"accountId":"acc-1","revision":7,"status":"active","coins":120,
                           "Fish":[{"id":"f1","speciesId":"koi"}],"inks":{"gold":3}})");
  change(payload);
  return payload;
}

base::Status verify(const SignedSnapshot& snapshot, const cloud::CloudSession& session = kSession) {
  return cloud::verify_signed_snapshot(snapshot, session, kServer.public_key);
}

TEST(SignedSnapshot, SoundSnapshotsPass) {
  const auto unchanged = [](Json&) {};
  for (const char* status : {"active", "challenge", "banned"}) {
    EXPECT_TRUE(verify(signed_by(kServer, payload_with([&](Json& p) { p["status"] = status; }))).ok()) << status;
  }
  // Revisions 0 and 9007199254740991, which is 2^53 - 1, are both ends of the accepted range. The
  // values just outside, -1 and 2^53, are among the refused cases of the test further down.
  EXPECT_TRUE(verify(signed_by(kServer, payload_with([](Json& p) { p["revision"] = 0; }))).ok());
  EXPECT_TRUE(verify(signed_by(kServer, payload_with([](Json& p) { p["revision"] = 9007199254740991LL; }))).ok());
  EXPECT_TRUE(verify(signed_by(kServer, payload_with(unchanged))).ok());
}

// The signature is over the members sorted by their bytes, whatever order
// and spacing the reply has: upper case before lower case, "é" after "z".
TEST(SignedSnapshot, TheSignatureCoversTheCanonicalText) {
  // Written by hand, not made by canonical_json(), so the check does not rest on the function it
  // depends on. "Z" is byte 0x5A and sorts before "a" at 0x61, while "é" starts with 0xC3 and goes
  // last. The nested object is sorted as well, but the array [3,1] keeps its order.
  const std::string canonical =
      R"({"Zeta":[3,1],"accountId":"acc-1","nested":{"B":null,"a":true},"revision":7,"status":"active","v":2,"é":"x"})";
  const Json payload = parse(R"({ "v": 2, "é": "x", "status": "active", "nested": { "a": true, "B": null },
                                  "accountId": "acc-1", "revision": 7, "Zeta": [3, 1] })");
  EXPECT_TRUE(verify(SignedSnapshot{payload, sign_text(kServer, canonical)}).ok());
  // The same payload and key, signed over the compact text, must fail. A verifier that accepted
  // either text would pass the line above and be caught here.
  EXPECT_EQ(verify(SignedSnapshot{payload, sign_text(kServer, base::compact_json(payload))}).error(),
            cloud::kInvalidCloudSnapshot);
}

TEST(SignedSnapshot, EveryFailedCheckIsAnInvalidSnapshot) {
  const SignedSnapshot sound = signed_by(kServer, payload_with([](Json&) {}));
  // A signature with "+" or "/" in it, to write in the URL-safe alphabet.
  SignedSnapshot with_symbols = sound;
  // Ed25519 gives the same signature for the same key and text, so the revision is counted up to
  // get a new one. The loop does not run at all when the sound signature already holds one of the
  // two symbols.
  for (int revision = 1; with_symbols.signature.find_first_of("+/") == std::string::npos; ++revision)
    with_symbols = signed_by(kServer, payload_with([&](Json& p) { p["revision"] = revision; }));
  std::string url_safe = with_symbols.signature;
  // The two alphabets differ in these two symbols only. Without one of them the URL-safe text
  // would equal the valid one and the case would prove nothing.
  for (char& c : url_safe) c = c == '+' ? '-' : c == '/' ? '_' : c;

  // The session defaults to kSession, so a row names one only when the session itself is what the
  // check should refuse.
  struct Case {
    const char* what;
    SignedSnapshot snapshot;
    cloud::CloudSession session = kSession;
  };
  // Rows that change the payload through signed_by() carry a fresh server signature, so a bad
  // signature is not what refuses them. In the row without an account, payload and session both
  // hold "", so the two match and must still be refused.
  const Case cases[] = {
      {"signed with another key", signed_by(kOther, sound.payload)},
      {"a payload byte edited after signing",
       SignedSnapshot{payload_with([](Json& p) { p["coins"] = 121; }), sound.signature}},
      {"a signature byte edited",
       SignedSnapshot{sound.payload, [&] {
                        // Decoding, flipping one bit and encoding again keeps the text valid
                        // base64 of 64 bytes. The refusal then has to come from the signature
                        // check, not from the decoder.
                        auto bytes = *base::base64_decode(sound.signature);
                        bytes[10] ^= 0x01;
                        return base::base64_encode(bytes);
                      }()}},
      {"a fraction inside", signed_by(kServer, payload_with([](Json& p) { p["inks"]["ratio"] = 0.5; }))},
      {"a whole number written as a fraction", signed_by(kServer, payload_with([](Json& p) { p["coins"] = 120.0; }))},
      {"revision 2^53", signed_by(kServer, payload_with([](Json& p) { p["revision"] = 9007199254740992ULL; }))},
      {"revision -1", signed_by(kServer, payload_with([](Json& p) { p["revision"] = -1; }))},
      {"revision as text", signed_by(kServer, payload_with([](Json& p) { p["revision"] = "7"; }))},
      {"no revision", signed_by(kServer, payload_with([](Json& p) { p.erase("revision"); }))},
      {"another account", signed_by(kServer, payload_with([](Json& p) { p["accountId"] = "acc-2"; }))},
      {"no account", signed_by(kServer, payload_with([](Json& p) { p.erase("accountId"); }))},
      {"a session without an account", signed_by(kServer, payload_with([](Json& p) { p["accountId"] = ""; })),
       cloud::CloudSession{"", "tok", "s3cr3t"}},
      {"status frozen", signed_by(kServer, payload_with([](Json& p) { p["status"] = "frozen"; }))},
      {"status in capitals", signed_by(kServer, payload_with([](Json& p) { p["status"] = "Active"; }))},
      {"no status", signed_by(kServer, payload_with([](Json& p) { p.erase("status"); }))},
      {"v 3", signed_by(kServer, payload_with([](Json& p) { p["v"] = 3; }))},
      {"v 2.0", signed_by(kServer, payload_with([](Json& p) { p["v"] = 2.0; }))},
      {"v as text", signed_by(kServer, payload_with([](Json& p) { p["v"] = "2"; }))},
      {"no v", signed_by(kServer, payload_with([](Json& p) { p.erase("v"); }))},
      {"a payload that is no object", signed_by(kServer, parse(R"([2,"acc-1",7,"active"])"))},
      {"the signature unpadded", SignedSnapshot{sound.payload, sound.signature.substr(0, 86)}},
      {"the signature URL-safe", SignedSnapshot{with_symbols.payload, url_safe}},
      {"the signature one character short", SignedSnapshot{sound.payload, sound.signature.substr(1)}},
      {"the signature with a line break",
       SignedSnapshot{sound.payload, sound.signature.substr(0, 44) + "\n" + sound.signature.substr(44)}},
      {"stray bits before the padding", SignedSnapshot{sound.payload, [&] {
                                                         // The last character holds 2 bits of the
                                                         // last byte and 4 unused ones.
                                                         static constexpr std::string_view kAlphabet =
                                                             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                             "0123456789+/";
                                                         std::string s = sound.signature;
                                                         // 63 bytes fill 84 characters, so the 64th byte lies
                                                         // in characters 84 and 85, before the "==". Flipping
                                                         // the lowest bit turns, say, "A" (0) into "B" (1),
                                                         // and a lenient decoder would still read the same 64
                                                         // bytes.
                                                         s[85] = kAlphabet[kAlphabet.find(s[85]) ^ 1];
                                                         return s;
                                                       }()}},
      {"a 66-byte signature", SignedSnapshot{sound.payload, base::base64_encode(std::string(66, 'x'))}},
  };
  // The offsets 44, 85 and 86 in the cases rest on this length and padding. The 66-byte signature
  // also encodes to 88 characters (22 groups of 4), so the length of the text cannot tell it
  // apart.
  ASSERT_EQ(sound.signature.size(), 88u);
  ASSERT_TRUE(sound.signature.ends_with("=="));
  // The standard form of this signature passes, so the URL-safe row can be refused for its
  // alphabet alone.
  ASSERT_TRUE(verify(with_symbols).ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    base::Status checked = verify(c.snapshot, c.session);
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error(), cloud::kInvalidCloudSnapshot);
  }
}

TEST(SignedSnapshot, ReadInEitherFormOrTheReplyIsBroken) {
  const SignedSnapshot sound = signed_by(kServer, payload_with([](Json&) {}));
  // The object form may carry members the reader does not know, here "extra". The array form is
  // the payload first and the signature second.
  for (const Json& value : {Json{{"payload", sound.payload}, {"signature", sound.signature}, {"extra", 1}},
                            Json::array({sound.payload, sound.signature})}) {
    auto read = cloud::read_signed_snapshot(value);
    ASSERT_TRUE(read.ok()) << value.dump();
    EXPECT_EQ(read->payload, sound.payload);
    EXPECT_EQ(read->signature, sound.signature);
    // Reading must leave the payload intact enough for the signature to verify again, not merely
    // look equal.
    EXPECT_TRUE(verify(read.value()).ok());
  }
  // A payload that is there but null reads, and then fails its checks.
  auto null_payload = cloud::read_signed_snapshot(Json{{"payload", nullptr}, {"signature", sound.signature}});
  ASSERT_TRUE(null_payload.ok());
  EXPECT_EQ(verify(null_payload.value()).error(), cloud::kInvalidCloudSnapshot);

  // A reply of the wrong shape has an error of its own, apart from that of a failed check. A null
  // signature is refused here, although a null payload reads, and an array must have exactly two
  // elements: one or three are refused.
  for (const Json& value : {Json{{"signature", sound.signature}}, Json{{"payload", sound.payload}},
                            Json{{"payload", sound.payload}, {"signature", 88}},
                            Json{{"payload", sound.payload}, {"signature", nullptr}}, Json::array({sound.payload}),
                            Json::array({sound.payload, sound.signature, 1}), Json(sound.signature), Json(nullptr)}) {
    auto read = cloud::read_signed_snapshot(value);
    ASSERT_FALSE(read.ok()) << value.dump();
    EXPECT_EQ(read.error(), cloud::kInvalidCloudResponse) << value.dump();
  }
}

}  // namespace
