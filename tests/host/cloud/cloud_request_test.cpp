// A page's cloud request read by key or as an array, unknown keys refused;
// the identifiers, the URI escaping and the reply's text.
#include "cloud/cloud_request.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/strict_json.hpp"

namespace {

using base::Json;
using cloud::SessionRequirement;

// A broken fixture is recorded as a test failure and a default Json is returned, so the caller
// carries on. ASSERT macros cannot be used here, since they return without a value.
Json parse(const std::string& text) {
  auto json = base::parse_strict_json(text);
  if (!json) ADD_FAILURE() << "unparsable fixture " << text;
  return json.value_or(Json());
}

// The array form has no keys, so position alone gives the meaning: method, path, session, account,
// body, content type, work metadata, If-Match. Moving a slot in the reader breaks callers that use
// arrays.
TEST(CloudRequestReading, ObjectAndArrayFormsAgree) {
  const Json object = parse(R"({"method":"PUT","path":"/v2/works/w1","session":"required",
      "expectedAccountId":"acc-1","body":[137,80],"contentType":"image/png",
      "workMetadata":{"kind":"fish","name":"Koi","meta":{"aspect":1.5}},"ifMatch":"\"r1\""})");
  const Json array = parse(R"(["PUT","/v2/works/w1","required","acc-1",[137,80],"image/png",
      {"kind":"fish","name":"Koi","meta":{"aspect":1.5}},"\"r1\""])");
  for (const Json& form : {object, array}) {
    auto read = cloud::read_cloud_request(form);
    ASSERT_TRUE(read.ok()) << read.error();
    const cloud::CloudRequest& r = read.value();
    EXPECT_EQ(r.method, "PUT");
    EXPECT_EQ(r.path, "/v2/works/w1");
    EXPECT_EQ(r.session, SessionRequirement::required);
    EXPECT_EQ(r.expected_account_id, "acc-1");
    // The body is still the parsed JSON array at this point and has not been turned into bytes.
    EXPECT_EQ(r.body, parse("[137,80]"));
    EXPECT_EQ(r.content_type, "image/png");
    ASSERT_TRUE(r.work_metadata);
    EXPECT_EQ(r.work_metadata->kind, "fish");
    EXPECT_EQ(r.work_metadata->name, "Koi");
    EXPECT_EQ(r.work_metadata->meta, parse(R"({"aspect":1.5})"));
    EXPECT_EQ(r.if_match, "\"r1\"");
  }
  // Optional members may be missing or null.
  auto bare = cloud::read_cloud_request(parse(R"({"method":"GET","path":"/v2/state","session":"required",
      "body":null,"ifMatch":null})"));
  ASSERT_TRUE(bare.ok()) << bare.error();
  EXPECT_FALSE(bare.value().body);
  EXPECT_FALSE(bare.value().if_match);
  EXPECT_FALSE(bare.value().expected_account_id);
}

TEST(CloudRequestReading, RefusesUnknownKeysAndWrongKinds) {
  // Each text is valid JSON, otherwise parse would report it, so the refusal comes from the
  // reader. Session words are matched exactly, work metadata must be an object with kind, name and
  // meta and nothing else, and an array of nine entries is one longer than the eight slots.
  const char* refused[] = {
      R"({"method":"GET","path":"/v2/state","session":"required","extra":1})",
      R"({"method":"GET","path":"/v2/state","session":"Required"})",
      R"({"method":"GET","path":"/v2/state","session":"optional"})",
      R"({"method":"GET","path":"/v2/state"})",
      R"({"method":1,"path":"/v2/state","session":"none"})",
      R"({"method":"GET","path":"/v2/state","session":"none","ifMatch":7})",
      R"({"method":"PUT","path":"/v2/works/w","session":"required","workMetadata":{"kind":"fish","name":"a"}})",
      R"({"method":"PUT","path":"/v2/works/w","session":"required",
          "workMetadata":{"kind":"fish","name":"a","meta":{},"size":3}})",
      R"({"method":"PUT","path":"/v2/works/w","session":"required","workMetadata":["fish","a",{}]})",
      R"(["GET","/v2/state","required",null,null,null,null,null,"one too many"])",
      R"("GET /v2/state")",
  };
  for (const char* text : refused) EXPECT_FALSE(cloud::read_cloud_request(parse(text)).ok()) << text;
}

// The length runs from 1 to 128, with both ends tested. This is narrower than the request target
// rule, which accepts a dot inside a path piece.
TEST(CloudIdentifiers, LettersDigitsDashAndUnderscore) {
  EXPECT_TRUE(cloud::valid_identifier("a"));
  EXPECT_TRUE(cloud::valid_identifier("Work_01-b"));
  EXPECT_TRUE(cloud::valid_identifier(std::string(128, 'z')));
  for (const std::string& bad : {std::string(), std::string(129, 'z'), std::string("a.b"), std::string("a b"),
                                 std::string("a/b"), std::string("fisch\xc3\xa9"), std::string("a%2e")})
    EXPECT_FALSE(cloud::valid_identifier(bad)) << bad;
}

// Escaping works on bytes, not characters: the two UTF-8 bytes c3 a9 become "%C3%A9", with
// upper-case hex digits. The explicit length of 2 keeps the NUL in the last row.
TEST(CloudUriEscaping, KeepsTheUnreservedSetOnly) {
  struct Case {
    std::string text;
    std::string escaped;
  };
  const Case cases[] = {
      {"Koi-_.!~*'()09", "Koi-_.!~*'()09"},
      {"a b", "a%20b"},
      {R"({"k":[1,0.5]})", "%7B%22k%22%3A%5B1%2C0.5%5D%7D"},
      {"%/?#&=+", "%25%2F%3F%23%26%3D%2B"},
      {"\xc3\xa9\xf0\x9f\x90\x9f", "%C3%A9%F0%9F%90%9F"},
      {std::string("\0\x7f", 2), "%00%7F"},
  };
  for (const Case& c : cases) EXPECT_EQ(cloud::escape_uri_component(c.text), c.escaped) << c.text;
}

TEST(CloudResponseText, StatusThenData) {
  // The keys stay in the order they were read, "b" before "a", so the data is not sorted on the
  // way out.
  EXPECT_EQ(cloud::serialize_cloud_response({200, parse(R"({"b":1,"a":[true,null]})")}),
            R"({"status":200,"data":{"b":1,"a":[true,null]}})");
  // Null data is written out, so the reply has both members even when there is nothing to return.
  EXPECT_EQ(cloud::serialize_cloud_response({404, nullptr}), R"({"status":404,"data":null})");
}

}  // namespace
