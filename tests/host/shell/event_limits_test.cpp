// What one page may ask of the host's events: how many names it listens to,
// how long a name is, how large a payload one event carries.
#include <gtest/gtest.h>

#include <string>

#include "support/test_app.hpp"

namespace {

using base::Json;

test_support::ReplyCapture listen(test_support::TestApp& app, const std::string& label, const std::string& event) {
  test_support::ReplyCapture reply;
  app.handle_call(label, true, Json{{"cmd", "plugin:event|listen"}, {"args", {{"event", event}}}}, reply.reply());
  return reply;
}

TEST(EventLimits, AWindowListensToABoundedSetOfNames) {
  test_support::TestApp app;
  app.open("main");
  app.open("studio");
  for (int i = 0; i < 256; ++i) ASSERT_TRUE(listen(app, "main", "name-" + std::to_string(i)).ok()) << i;
  EXPECT_EQ(listen(app, "main", "one-more").error(), "window `main` listens to 256 events already");
  // A name it listens to already is no new name; the other window has its own set.
  EXPECT_TRUE(listen(app, "main", "name-3").ok());
  EXPECT_TRUE(listen(app, "studio", "one-more").ok());

  EXPECT_TRUE(listen(app, "studio", std::string(256, 'e')).ok());
  EXPECT_EQ(listen(app, "studio", std::string(64 * 1024 * 1024, 'e')).error(),
            "invalid argument `event` for command plugin:event|listen: longer than 256 bytes");
}

TEST(EventLimits, APayloadOver1MiBIsRefusedAndNothingIsDelivered) {
  test_support::TestApp app;
  app.open("main");
  app.listen("main", "relay");
  app.run_posted();
  const std::size_t quotes = 2;
  EXPECT_TRUE(app.emit("relay", std::string(1024 * 1024 - quotes, 'x'), shell::EmitTarget::all()));
  base::Status refused = app.emit("relay", std::string(1024 * 1024, 'x'), shell::EmitTarget::all());
  EXPECT_EQ(refused.error(), "the payload of relay is larger than 1 MiB");
  app.run_posted();
  ASSERT_EQ(app.delivered().size(), 1u);
  EXPECT_EQ(app.delivered()[0].payload.get<std::string>().size(), 1024 * 1024 - quotes);
}

}  // namespace
