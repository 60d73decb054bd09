// The updater's GET on the real HTTPS stack against the fake update
// service on 127.0.0.1 and its CONNECT proxy.
#include "updater/update_download.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "platform/clock.hpp"
#include "platform/sim/fixed_proxy_resolver.hpp"
#include "support/fake_update_feed.hpp"
#include "support/files.hpp"
#include "support/scratch_folder.hpp"
#include "updater/update_feed.hpp"

namespace {

using test_support::FakeUpdateFeed;

// Runs whole update checks against one local service shared by the suite. SetUp clears that
// service's routes and records, while each test gets its own folder and program file, so the tests
// can run in any order.
class UpdateDownload : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { feed_ = new FakeUpdateFeed(); }
  static void TearDownTestSuite() {
    delete feed_;
    feed_ = nullptr;
  }
  void SetUp() override {
    feed_->clear();
    // The staged file is made beside this one, named after it with .update added. Its content just
    // has to differ from a release.
    test_support::write_bytes(program_, "running program");
  }

  std::string origin(std::uint16_t port) const { return "https://127.0.0.1:" + std::to_string(port); }
  std::string proxy() const { return "127.0.0.1:" + std::to_string(feed_->proxy_port()); }

  // A check against the service at `port` with these proxy variables.
  updater::UpdateFeedContext context(std::uint16_t port, std::map<std::string, std::string> environment = {}) {
    updater::UpdateFeedContext c;
    // The running version is 0.1.2, so the published 0.1.3 counts as newer and is fetched.
    c.settings = {origin(port), feed_->public_key(), feed_->ca_file(), "app.marevo.aquarium", "0.1.2"};
    c.https = platform::make_system_https();
    c.staging = {program_, platform::system_program_files()};
    c.clock = platform::system_now;
    // The map is captured by value because the context outlives this call. Names missing from it
    // read as unset, which keeps proxy variables of the test machine out of the result.
    c.environment = [environment](const std::string& name) -> std::optional<std::string> {
      auto it = environment.find(name);
      return it == environment.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    return c;
  }

  // Turns an outcome into one comparable line. For a staged release the size is read from the
  // disk, so the outcome must still be alive and its file in place.
  static std::string outcome_text(const updater::FeedOutcome& outcome) {
    if (const auto* e = std::get_if<updater::FeedError>(&outcome)) return e->text;
    if (const auto* s = std::get_if<updater::StagedUpdate>(&outcome))
      return "staged " + s->version + " of " + std::to_string(std::filesystem::file_size(s->file.path())) + " bytes";
    return "up to date";
  }

  test_support::ScratchFolder folder_{"marevo-download"};
  // Built from folder_, which therefore has to be declared first.
  std::filesystem::path program_ = folder_ / "marevo";
  static FakeUpdateFeed* feed_;
};

FakeUpdateFeed* UpdateDownload::feed_ = nullptr;

TEST_F(UpdateDownload, AReleaseIsFetchedWithTheUpdatersOwnHeadsOnly) {
  // The first number is the size the signed feed declares, the second the size the service really
  // sends; other tests set them apart.
  feed_->publish_release(100'000, 100'000);
  const updater::FeedOutcome outcome = updater::check_update_feed(context(feed_->port()));
  EXPECT_EQ(outcome_text(outcome), "staged 0.1.3 of 100000 bytes");
  const auto seen = feed_->requests();
  // One request for the feed, then one for the file it names, in that order.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, "/latest.json");
  EXPECT_EQ(seen[1].target, "/Marevo-0.1.3-portable");
  // The whole list is compared, order included, so a header added by the HTTP library, such as
  // Accept, would fail the test.
  const std::vector<std::pair<std::string, std::string>> heads = {
      {"Host", "127.0.0.1:" + std::to_string(feed_->port())},
      {"User-Agent", "Marevo/0.1.2"},
      {"Cache-Control", "no-cache"}};
  for (const auto& request : seen) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.http_version, "1.1");
    EXPECT_EQ(request.headers, heads);
  }
  EXPECT_TRUE(feed_->tunnels().empty());
}

TEST_F(UpdateDownload, RepliesAndLimits) {
  struct Case {
    const char* what;
    std::uint64_t bytes;     // declared by the release
    std::uint64_t served;    // sent by the service
    // Replaces the answer to /latest.json alone; the release file stays published.
    base::Json feed_answer;  // null: the signed release
    std::string expected;
    std::vector<std::string> targets;
  };
  const std::string file = "/Marevo-0.1.3-portable";
  // The redirect points at a file that really exists, so following it would show up as a second
  // target.
  const std::string location = origin(feed_->port()) + file;
  // The 64 KiB cap holds for the feed and not for the release, which passes at 70000 bytes. The
  // 503 page is longer than that cap, yet the status is what gets reported, so the status is
  // judged before the body's length.
  const Case cases[] = {
      {"the file as long as declared", 70'000, 70'000, nullptr, "staged 0.1.3 of 70000 bytes", {"/latest.json", file}},
      {"one byte more", 70'000, 70'001, nullptr, "update download exceeds limit", {"/latest.json", file}},
      {"one byte short", 70'000, 69'999, nullptr, "download size mismatch (69999 != 70000)", {"/latest.json", file}},
      {"a redirect",
       70'000,
       70'000,
       {{"status", 302}, {"headers", {{"Location", location}}}, {"text", "moved"}},
       "update HTTP status 302",
       {"/latest.json"}},
      {"a feed past 64 KiB",
       70'000,
       70'000,
       {{"text", std::string(65537, ' ')}},
       "update download exceeds limit",
       {"/latest.json"}},
      {"a large error page",
       70'000,
       70'000,
       {{"status", 503}, {"text", std::string(200'000, 'e')}},
       "update HTTP status 503",
       {"/latest.json"}},
      {"a cut-off feed",
       70'000,
       70'000,
       {{"text", std::string(30'000, ' ')}, {"cut", 1000}},
       "update download interrupted",
       {"/latest.json"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    feed_->clear();
    feed_->publish_release(c.bytes, c.served);
    // Comes after publish_release so that it replaces the signed feed; the other way round the
    // release would overwrite it.
    if (!c.feed_answer.is_null()) feed_->route("GET /latest.json", c.feed_answer);
    // A proxy is named, but nothing here may reach for it.
    const auto outcome = updater::check_update_feed(context(feed_->port(), {{"HTTPS_PROXY", proxy()}}));
    EXPECT_EQ(outcome_text(outcome), c.expected);
    std::vector<std::string> targets;
    for (const auto& r : feed_->requests()) targets.push_back(r.target);
    EXPECT_EQ(targets, c.targets);
    // Once the service has answered, even with an error, the proxy is not tried. It is kept for a
    // direct way that fails to connect.
    EXPECT_TRUE(feed_->tunnels().empty());
  }
}

// The release goes to its staged file as it arrives: a body longer than
// the feed says is cut off before a byte past the size is written, and a
// body that ends short or breaks off leaves no staged file.
TEST_F(UpdateDownload, AReleaseStreamsIntoItsStagedFileAndNoFurther) {
  struct Case {
    const char* what;
    std::uint64_t served;
    std::optional<std::uint64_t> cut;  // the service drops the line after this many bytes
    std::string expected;
  };
  // The declared size is 300000 in each case. Too long, too short and broken off give three
  // different messages, so the log can tell them apart.
  const Case cases[] = {
      {"as long as declared", 300'000, std::nullopt, "staged 0.1.3 of 300000 bytes"},
      {"far longer than declared", 3'000'000, std::nullopt, "update download exceeds limit"},
      {"one byte short", 299'999, std::nullopt, "download size mismatch (299999 != 300000)"},
      {"broken off halfway", 300'000, 150'000, "update download interrupted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    feed_->clear();
    feed_->publish_release(300'000, c.served);
    // Set after publishing, so the signed feed still declares 300000 bytes while the file's own
    // answer breaks off.
    if (c.cut) feed_->route("GET /Marevo-0.1.3-portable", {{"elf", c.served}, {"cut", *c.cut}});
    updater::UpdateFeedContext check = context(feed_->port());
    // Shared, because the wrapped functions are copied along with the context and must all add to
    // one count.
    auto written = std::make_shared<std::uint64_t>(0);
    // A copy taken before create_new is replaced, so the wrapper calls the real function and not
    // itself.
    const platform::ProgramFiles real = check.staging.files;
    check.staging.files.create_new = [real, written](const std::filesystem::path& p,
                                                     const std::filesystem::path& model) {
      base::Result<platform::NewFile> created = real.create_new(p, model);
      if (created)
        created->write = [write = created->write, written](std::span<const std::uint8_t> piece) {
          *written += piece.size();
          // The piece was counted before this call, so the total shows what the updater tried to
          // write, even if the write fails.
          return write(piece);
        };
      return created;
    };
    {
      // The inner block ends the outcome's life before the last check below, because a staged file
      // lasts only as long as the outcome that holds it.
      const updater::FeedOutcome outcome = updater::check_update_feed(check);
      EXPECT_EQ(outcome_text(outcome), c.expected);
      // In the 3000000 byte case this shows that the excess is cut before writing, not noticed
      // afterwards.
      EXPECT_LE(*written, 300'000u);
      EXPECT_EQ(std::filesystem::exists(program_.string() + ".update"),
                std::holds_alternative<updater::StagedUpdate>(outcome));
    }
    EXPECT_FALSE(std::filesystem::exists(program_.string() + ".update")) << "dropped with the outcome";
  }
}

TEST_F(UpdateDownload, AFeedOfExactlyTheCapPasses) {
  // Blanks are no valid feed, but this test calls the GET directly and nothing parses the body.
  feed_->route("GET /latest.json", {{"text", std::string(65536, ' ')}});
  const auto c = context(feed_->port());
  const std::string url = origin(feed_->port()) + "/latest.json";
  const base::Result<std::string> whole = updater::update_https_get(c, url, 65536, std::nullopt);
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(whole->size(), 65536u);
  // The same body with a cap one byte lower is refused, so the limit itself is included and 65536
  // bytes is the exact edge.
  EXPECT_EQ(updater::update_https_get(c, url, 65535, std::nullopt).error(), "update download exceeds limit");
  // This host is not the one in the settings, so the address is turned down by its own message and
  // not as a failed request.
  EXPECT_EQ(updater::update_https_get(c, "https://127.0.0.2:1/latest.json", 65536, std::nullopt).error(),
            "invalid update host");
}

TEST_F(UpdateDownload, ACONNECTProxyIsTriedWhenTheDirectWayIsClosed) {
  // Nothing listens here, so a direct connection fails. The fake proxy still reaches the service
  // for this port, so a staged release proves that the tunnel was used.
  const std::uint16_t closed = feed_->closed_port();
  const std::string tunnel = "CONNECT 127.0.0.1:" + std::to_string(closed);
  struct Case {
    const char* what;
    std::map<std::string, std::string> environment;
    std::string expected;
    std::vector<std::string> tunnels;
  };
  // A successful case has two tunnels, one for the feed and one for the file. In the last case
  // https_proxy is well formed but dead; all_proxy would work, yet it is not tried, so the tunnel
  // list stays empty.
  const Case cases[] = {
      {"no proxy", {}, "update request failed", {}},
      {"HTTPS_PROXY with its scheme and a slash",
       {{"HTTPS_PROXY", "http://" + proxy() + "/"}},
       "staged 0.1.3 of 5000 bytes",
       {tunnel, tunnel}},
      {"https:// and portless values skipped for ALL_PROXY",
       {{"HTTPS_PROXY", "https://" + proxy()}, {"https_proxy", "127.0.0.1"}, {"ALL_PROXY", proxy()}},
       "staged 0.1.3 of 5000 bytes",
       {tunnel, tunnel}},
      {"the first usable one is final",
       {{"https_proxy", "127.0.0.1:" + std::to_string(closed)}, {"all_proxy", proxy()}},
       "update request failed",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    feed_->clear();
    feed_->publish_release(5000, 5000);
    const auto outcome = updater::check_update_feed(context(closed, c.environment));
    EXPECT_EQ(outcome_text(outcome), c.expected);
    EXPECT_EQ(feed_->tunnels(), c.tunnels);
  }
}

// The direct attempt goes the way the system's proxy says: through the
// CONNECT proxy it names, with no proxy variable set.
TEST_F(UpdateDownload, TheSystemsProxyCarriesTheDirectAttempt) {
  const std::uint16_t closed = feed_->closed_port();
  const std::string tunnel = "CONNECT 127.0.0.1:" + std::to_string(closed);
  feed_->publish_release(5000, 5000);
  updater::UpdateFeedContext c = context(closed);
  // No proxy variable is set in this context, so the resolver is the only way to learn of the
  // proxy.
  c.proxies = std::make_shared<platform::sim::FixedProxyResolver>(std::vector<std::string>{"http://" + proxy()});
  EXPECT_EQ(outcome_text(updater::check_update_feed(c)), "staged 0.1.3 of 5000 bytes");
  // Both the feed and the file go through the system's proxy, each with its own tunnel.
  EXPECT_EQ(feed_->tunnels(), (std::vector<std::string>{tunnel, tunnel}));
}

}  // namespace
