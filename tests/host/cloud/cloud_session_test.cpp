// The session the host signs with: what counts as a usable token, and
// reading one without ever quoting its texts.
#include "cloud/cloud_session.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/strict_json.hpp"

namespace {

using cloud::CloudSession;

// Checks cloud::valid_session_token, cloud::read_cloud_session and cloud::cloud_session_json
// against small tables. A session is three texts, account, token and secret, read from a JSON
// object or array and written back as an object. Reading gives either the session or an error
// text, and the last test searches that error for the values it fed in.
TEST(CloudSession, TokenRules) {
  // Two short of the longest accepted token: with "==" it makes 512 and passes, with "abc" 513 and
  // fails.
  const std::string body510(510, 'a');
  struct Case {
    const char* what;
    CloudSession session;
    bool valid;
  };
  // One or two '=' may end a token, but not stand alone or inside it. A line break is refused
  // because the token goes into a header line.
  const Case cases[] = {
      {"base64-like token", {"acc", "AZaz09-._~+/", "s3cr3t"}, true},
      {"512 characters ending in ==", {"acc", body510 + "==", "s3cr3t"}, true},
      {"one =", {"acc", "abc=", "s3cr3t"}, true},
      {"513 characters", {"acc", body510 + "abc", "s3cr3t"}, false},
      {"three =", {"acc", "abc===", "s3cr3t"}, false},
      {"only =", {"acc", "==", "s3cr3t"}, false},
      {"empty token", {"acc", "", "s3cr3t"}, false},
      {"= inside", {"acc", "ab=c", "s3cr3t"}, false},
      {"space", {"acc", "ab c", "s3cr3t"}, false},
      {"quote", {"acc", "ab\"c", "s3cr3t"}, false},
      {"non-ASCII", {"acc", "abé", "s3cr3t"}, false},
      {"line break", {"acc", "abc\r\nX-Evil: 1", "s3cr3t"}, false},
      {"no account", {"", "abc", "s3cr3t"}, false},
      {"no secret", {"acc", "abc", ""}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(cloud::valid_session_token(c.session), c.valid) << c.what;
}

TEST(CloudSession, ReadByKeyOrInOrderAndWrittenByKey) {
  const CloudSession expected{"acc-1", "tok", "s3cr3t"};
  // In the array form the place alone says which text is which.
  for (const char* text :
       {R"({"accountId":"acc-1","sessionToken":"tok","sessionSecret":"s3cr3t","extra":1})",
        R"({"sessionSecret":"s3cr3t","accountId":"acc-1","sessionToken":"tok"})", R"(["acc-1","tok","s3cr3t"])"}) {
    auto session = cloud::read_cloud_session(*base::parse_strict_json(text));
    ASSERT_TRUE(session.ok()) << text << ": " << session.error();
    EXPECT_EQ(session.value(), expected) << text;
  }
  EXPECT_EQ(base::compact_json(cloud::cloud_session_json(expected)),
            R"({"accountId":"acc-1","sessionToken":"tok","sessionSecret":"s3cr3t"})");
}

TEST(CloudSession, RefusalsNeverQuoteTheTexts) {
  // In the third text the account repeats "tok-XYZ", so an error quoting the account instead of
  // the token is caught too.
  for (const char* text : {R"({"accountId":"acc-1","sessionToken":"tok-XYZ"})",
                           R"({"accountId":"acc-1","sessionToken":"tok-XYZ","sessionSecret":7})",
                           R"({"accountId":"tok-XYZ","sessionToken":["tok-XYZ"],"sessionSecret":"s3cr3t"})",
                           R"(["acc-1","tok-XYZ","s3cr3t","more"])", R"("tok-XYZ")"}) {
    auto session = cloud::read_cloud_session(*base::parse_strict_json(text));
    ASSERT_FALSE(session.ok()) << text;
    EXPECT_EQ(session.error().find("tok-XYZ"), std::string::npos) << session.error();
    EXPECT_EQ(session.error().find("s3cr3t"), std::string::npos) << session.error();
  }
}

}  // namespace
