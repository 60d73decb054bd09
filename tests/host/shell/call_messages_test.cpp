// What both backends send and read, written once.
#include "shell/call_messages.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/strict_json.hpp"
#include "support/test_app.hpp"

namespace {

// A failed read carries its reason in error(), and every refusal opens with the same words, so a
// page can tell a malformed message from a refused command.
TEST(CallMessages, AMessageIsReadStrictly) {
  auto message = shell::read_call_message(R"({"cmd":"get_tank_state","args":{}})");
  ASSERT_TRUE(message.ok()) << message.error();
  EXPECT_EQ(message.value()["cmd"], "get_tank_state");
  // In order: a repeated key, a second value after the first, no text at all, and an object left
  // open. None of them yields a partly read message.
  const char* refused[] = {R"({"cmd":"a","cmd":"b"})", R"({"cmd":"a"} {})", "", "{"};
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    auto bad = shell::read_call_message(text);
    ASSERT_FALSE(bad.ok());
    // rfind with position 0 can match only at the start, so this is a starts-with test: 0 on a
    // match, npos otherwise.
    EXPECT_EQ(bad.error().rfind("malformed command message: ", 0), 0u) << bad.error();
  }
  EXPECT_EQ(shell::read_call_message(R"({"cmd":"a","cmd":"b"})").error(),
            "malformed command message: duplicate key \"cmd\"");
}

TEST(CallMessages, TheEnvelopeNamesOneSideAndNeverFailsToWrite) {
  // The flag picks the key, "value" for true and "error" for false; the other key is left out
  // rather than written as null.
  EXPECT_EQ(shell::reply_envelope(true, base::Json{{"n", 1}}), R"({"ok":true,"value":{"n":1}})");
  EXPECT_EQ(shell::reply_envelope(false, "busy"), R"({"ok":false,"error":"busy"})");
  EXPECT_EQ(shell::reply_envelope(true, nullptr), R"({"ok":true,"value":null})");
  // A byte that is not UTF-8 is replaced, not thrown on.
  EXPECT_EQ(shell::reply_envelope(false, std::string("bad \xff")), "{\"ok\":false,\"error\":\"bad \xef\xbf\xbd\"}");
  EXPECT_EQ(shell::event_name_json("tank-state-changed"), "\"tank-state-changed\"");
}

// One page call as a backend takes it: the message read from its text, the
// shell's handling, and the envelope text the page receives.
std::string answer_text(test_support::TestApp& app, const std::string& text, bool origin_trusted = true) {
  std::string envelope;
  // The callback writes into a local by reference, so the answer has to come before this function
  // returns. The handlers in this file answer inside handle_call, which keeps that true.
  shell::Reply reply([&](bool ok, const base::Json& value) { envelope = shell::reply_envelope(ok, value); });
  auto message = shell::read_call_message(text);
  // Text that cannot be read never reaches the app, yet its refusal goes through the same reply
  // and envelope as a command's own error.
  if (!message)
    reply.reject(message.error());
  else
    app.handle_call("main", origin_trusted, message.value(), reply);
  return envelope;
}

// Hostile calls from a page: each is refused with a short, readable answer
// and the next ordinary call is answered as usual.
TEST(CallMessages, HostileCallsAreRefusedClearlyAndTheNextCallIsAnswered) {
  using namespace std::string_literals;
  test_support::TestApp app([](shell::App&, shell::Invoke& call) {
    if (call.command == "get_tank_state") {
      call.reply.resolve(base::Json{{"tier", "mini"}});
      return true;
    }
    // An error text carrying a byte that is not UTF-8, as a file name may.
    if (call.command == "set_tank_tier") {
      call.reply.reject("cannot write /tmp/\xff: denied");
      return true;
    }
    return false;
  });
  app.open("main");
  const std::string call = R"({"cmd":"get_tank_state","args":)";
  // About a million characters, so an answer that echoed the name whole would break the 512-byte
  // bound checked below.
  const std::string long_name(1 << 20, 'n');
  const std::string cut_name = std::string(64, 'n') + "…";
  // "a" then "é" (two bytes) over and over: byte 64 falls inside a character.
  std::string accented = "a";
  while (accented.size() < 4096) accented += "é";
  // Starts at 1 byte and grows by 2, so it stops at exactly 63. One more "é" would make 65 and
  // pass the 64-byte cut, so the expected text ends one byte short of it rather than with half a
  // character.
  std::string cut_accented = "a";
  while (cut_accented.size() < 63) cut_accented += "é";

  // The two flags come last with defaults, so most rows leave them out. A row that sets `trusted`
  // has to spell out `prefix` before it.
  struct Case {
    const char* what;
    std::string text;
    std::string error;  // exact, or with `prefix` only its start
    bool prefix = false;
    bool trusted = true;
  };
  // The depth limit counts the message's object as level one: 128 arrays inside it make 129 levels
  // and are refused, while the 127 tried after the loop make 128 and pass. The NUL row expects
  // offset 24 because the first object is 24 bytes long, at offsets 0 to 23. Its `s` suffix makes
  // a std::string, so adding '\0' appends a byte instead of moving a pointer. Command names are
  // cut at 64 bytes, repeated keys at 48.
  const std::vector<Case> cases = {
      {"sixty thousand nested arrays", call + std::string(60000, '[') + std::string(60000, ']') + "}",
       "malformed command message: nesting deeper than 128"},
      {"one level past the limit, the message itself counted",
       call + std::string(128, '[') + std::string(128, ']') + "}",
       "malformed command message: nesting deeper than 128"},
      {"a second message after a NUL byte", R"({"cmd":"get_tank_state"})"s + '\0' + R"({"cmd":"quit_app"})",
       "malformed command message: a NUL byte at offset 24"},
      {"a byte-order mark",
       "\xEF\xBB\xBF"
       R"({"cmd":"get_tank_state"})",
       "malformed command message: a byte-order mark at the start"},
      {"a long command name", R"({"cmd":")" + long_name + R"("})",
       "command " + cut_name + " not allowed for window `main`"},
      {"a long name cut before a whole character", R"({"cmd":")" + accented + R"("})",
       "command " + cut_accented + "… not allowed for window `main`"},
      {"a long name from a page of elsewhere", R"({"cmd":")" + long_name + R"("})",
       "command " + cut_name + " not allowed: the page is not served by this application", false, false},
      {"a long name in a repeated key", "{\"" + long_name + "\":1,\"" + long_name + "\":2}",
       "malformed command message: duplicate key \"" + std::string(48, 'n') + "…\""},
      {"a byte that is not UTF-8 in the message", "{\"cmd\":\"get_tank_state\xff\"}",
       "malformed command message: [json.exception.parse_error.101]", true},
      {"an error text with a byte that is not UTF-8", R"({"cmd":"set_tank_tier","args":{}})",
       "cannot write /tmp/\xEF\xBF\xBD: denied"},
  };
  // One app serves all the rows in turn, so anything a refused call left behind would show in the
  // ordinary call that ends each round.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string envelope = answer_text(app, c.text, c.trusted);
    // The bound covers the whole envelope, wrapper included, and the failure message prints only
    // its first 200 bytes so that a huge echo does not flood the log.
    EXPECT_LT(envelope.size(), 512u) << envelope.substr(0, 200);
    // The page's reader takes the answer: valid UTF-8, well-formed.
    std::string reason;
    auto answer = base::parse_strict_json(envelope, &reason);
    ASSERT_TRUE(answer.has_value()) << reason;
    EXPECT_EQ(answer->at("ok"), false);
    const std::string error = answer->at("error").get<std::string>();
    // The prefix row pins only the parser library's error id; the wording after it belongs to that
    // library.
    if (c.prefix)
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    else
      EXPECT_EQ(error, c.error);
    // This call uses the default trusted origin, even after the row whose page was not trusted,
    // and shows that a message may leave out "args".
    EXPECT_EQ(answer_text(app, R"({"cmd":"get_tank_state"})"), R"({"ok":true,"value":{"tier":"mini"}})");
  }
  // At the limit, the message's own object counted, a call goes through.
  EXPECT_EQ(answer_text(app, call + std::string(127, '[') + std::string(127, ']') + "}"),
            R"({"ok":true,"value":{"tier":"mini"}})");
}

TEST(CallMessages, AnEventPayloadWithAByteThatIsNotUtf8IsDeliveredWithItReplaced) {
  test_support::TestApp app;
  app.open("main");
  app.listen("main", "wallpaper-error");
  app.run_posted();
  ASSERT_TRUE(app.emit("wallpaper-error", std::string("no \xff here"), shell::EmitTarget::all()).ok());
  // emit only queues the delivery; delivered() shows the event once the posted closures have run.
  app.run_posted();
  const auto delivered = app.delivered();
  ASSERT_EQ(delivered.size(), 1u);
  // The single byte FF becomes the three bytes of U+FFFD, and the text around it is kept.
  EXPECT_EQ(delivered[0].payload, "no \xEF\xBF\xBD here");
}

TEST(CallMessages, EveryAssetResponseIsUncachedAndUnsniffedAndPagesCarryThePolicy) {
  const shell::Headers plain = shell::asset_headers({404, "text/plain; charset=utf-8", "not found", ""});
  EXPECT_EQ(plain, (shell::Headers{{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}}));
  const shell::Headers page = shell::asset_headers({200, "text/html; charset=utf-8", "<p>", "default-src 'self'"});
  // The whole header set is compared, so a missing or additional header fails too. The policy text
  // is carried over from the response unchanged.
  EXPECT_EQ(page, (shell::Headers{{"Cache-Control", "no-store"},
                                  {"X-Content-Type-Options", "nosniff"},
                                  {"Content-Security-Policy", "default-src 'self'"}}));
}

}  // namespace
