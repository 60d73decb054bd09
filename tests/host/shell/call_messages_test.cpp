// What both backends send and read, written once.
#include "shell/call_messages.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CallMessages, AMessageIsReadStrictly) {
  auto message = shell::read_call_message(R"({"cmd":"get_tank_state","args":{}})");
  ASSERT_TRUE(message.ok()) << message.error();
  EXPECT_EQ(message.value()["cmd"], "get_tank_state");
  const char* refused[] = {R"({"cmd":"a","cmd":"b"})", R"({"cmd":"a"} {})", "", "{"};
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    auto bad = shell::read_call_message(text);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().rfind("malformed command message: ", 0), 0u) << bad.error();
  }
  EXPECT_EQ(shell::read_call_message(R"({"cmd":"a","cmd":"b"})").error(),
            "malformed command message: duplicate key \"cmd\"");
}

TEST(CallMessages, TheEnvelopeNamesOneSideAndNeverFailsToWrite) {
  EXPECT_EQ(shell::reply_envelope(true, base::Json{{"n", 1}}), R"({"ok":true,"value":{"n":1}})");
  EXPECT_EQ(shell::reply_envelope(false, "busy"), R"({"ok":false,"error":"busy"})");
  EXPECT_EQ(shell::reply_envelope(true, nullptr), R"({"ok":true,"value":null})");
  // A byte that is not UTF-8 is replaced, not thrown on.
  EXPECT_EQ(shell::reply_envelope(false, std::string("bad \xff")), "{\"ok\":false,\"error\":\"bad \xef\xbf\xbd\"}");
  EXPECT_EQ(shell::event_name_json("tank-state-changed"), "\"tank-state-changed\"");
}

TEST(CallMessages, EveryAssetResponseIsUncachedAndUnsniffedAndPagesCarryThePolicy) {
  const shell::Headers plain = shell::asset_headers({404, "text/plain; charset=utf-8", "not found", ""});
  EXPECT_EQ(plain, (shell::Headers{{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}}));
  const shell::Headers page = shell::asset_headers({200, "text/html; charset=utf-8", "<p>", "default-src 'self'"});
  EXPECT_EQ(page, (shell::Headers{{"Cache-Control", "no-store"},
                                  {"X-Content-Type-Options", "nosniff"},
                                  {"Content-Security-Policy", "default-src 'self'"}}));
}

}  // namespace
