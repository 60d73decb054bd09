// One look at the feed against scripted HTTPS: what a release must be to
// be staged, and the sentence for each way it is not.
#include "updater/update_feed.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <variant>

#include "base/base64.hpp"
#include "base/ed25519.hpp"
#include "base/json.hpp"
#include "platform/sim/fixed_proxy_resolver.hpp"
#include "platform/sim/scripted_https.hpp"
#include "support/files.hpp"
#include "support/scratch_folder.hpp"
#include "updater/release_text.hpp"

namespace updater {
// Readable failures: the sentence, or up to date.
void PrintTo(const FeedError& e, std::ostream* os) { *os << "error \"" << e.text << "\""; }
void PrintTo(const UpToDate&, std::ostream* os) { *os << "up to date"; }
}  // namespace updater

namespace {

using updater::FeedError;
using updater::UpToDate;

// A staged release as a check leaves it: its version, the bytes of its
// staged file beside the program, and its expiry.
struct Staged {
  std::string version;
  std::string bytes;
  std::int64_t expires_at = 0;
  // Lets EXPECT_EQ compare whole outcomes: version, bytes and expiry all have to match, so a
  // staged file with one wrong byte fails the test.
  bool operator==(const Staged&) const = default;
};
void PrintTo(const Staged& s, std::ostream* os) {
  *os << "staged " << s.version << " (" << s.bytes.size() << " bytes, expires " << s.expires_at << ")";
}
using FeedOutcome = std::variant<UpToDate, Staged, FeedError>;

// The clock each Check runs on. The expiry release_for writes, 2025-06-16T00:00:00Z, is 32,000
// seconds later, so an unedited release has not expired.
constexpr std::int64_t kNow = 1'750'000'000;  // 2025-06-15T15:06:40Z
// The port is written out and is not the https default of 443, so a check that lost it would miss
// the 8443 the first test expects.
constexpr const char* kOrigin = "https://updates.example:8443";
constexpr const char* kFeedUrlTarget = "/latest.json";

// A key pair from a fixed seed of 1, 8, 15 and so on up to 218, which still fits a byte. Each call
// gives the same pair, so what sign() signs verifies against the public key a Check is built with.
base::Ed25519KeyPair signing_key() {
  std::array<std::uint8_t, 32> seed{};
  for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return base::ed25519_from_seed(seed);
}

// An ELF-looking program file of `size` bytes.
std::string program_file(std::size_t size = 4096) {
  std::string bytes(size, 'p');
  // The literal is in two parts because E is a hex digit: in one piece the escape would read on
  // into it. Four bytes replace four, so the size stays as asked.
  bytes.replace(0, 4,
                "\x7f"
                "ELF");
  return bytes;
}

std::string digest_of(const std::string& bytes) { return updater::digest_hex(base::as_bytes(bytes)); }

// A release that passes each rule for the given file. The version goes into both the version field
// and the file name, so a case that wants another acceptable version calls this again; setting the
// field alone would leave the url naming 0.1.3.
base::Json release_for(const std::string& file, const std::string& version = "0.1.3") {
  return {
      {"appId", "app.marevo.aquarium"},
      {"platform", "linux"},
      {"arch", "x64"},
      {"version", version},
      {"expiresAt", "2025-06-16T00:00:00Z"},
      {"minVersion", "0.1.0"},
      {"portable", {{"url", "Marevo-" + version + "-portable"}, {"bytes", file.size()}, {"sha256", digest_of(file)}}}};
}

struct Envelope {
  std::string payload;
  std::string signature;
};

// The signature belongs over the plain payload text, not over its base64 form. With over_base64
// the key is right and the signed bytes are wrong, which the check has to refuse.
Envelope sign(const std::string& payload_text, bool over_base64 = false) {
  const std::string payload = base::base64_encode(payload_text);
  const base::Bytes64 signature =
      base::ed25519_sign(signing_key(), base::as_bytes(over_base64 ? payload : payload_text));
  return {payload, base::base64_encode(signature)};
}

std::string envelope_text(const Envelope& e) {
  return base::Json{{"format", "quillmoss-release-v1"}, {"payload", e.payload}, {"signature", e.signature}}.dump();
}

// One check set up to succeed once its two replies are queued, the feed first and the file second.
// A test changes context or environment and then calls run(). The environment lambda keeps a
// pointer to this object, so a Check must stay where it was built and not be copied.
struct Check {
  std::shared_ptr<platform::sim::ScriptedHttps> https = std::make_shared<platform::sim::ScriptedHttps>();
  std::map<std::string, std::string> environment;
  test_support::ScratchFolder folder{"marevo-feed"};
  std::filesystem::path program = folder / "marevo";
  updater::UpdateFeedContext context;

  Check() {
    test_support::write_bytes(program, "running program");
    context.staging = {program, platform::system_program_files()};
    // In order the origin, the verifying key, the CA file, the app id and the running version.
    // 0.1.2 is one below the release's default 0.1.3, which is what makes that release newer.
    context.settings = {kOrigin, base::base64_encode(signing_key().public_key), "/ca/update.pem", "app.marevo.aquarium",
                        "0.1.2"};
    context.https = https;
    context.clock = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(kNow)); };
    // Answers from the map alone, with nullopt for a name not in it, so proxy or feed variables of
    // the machine running the tests cannot come in through it.
    context.environment = [this](const std::string& name) -> std::optional<std::string> {
      auto it = environment.find(name);
      return it == environment.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
  }
  // The outcome; a staged release is read from its file, which is gone
  // once the outcome is dropped. Nothing else is ever left beside the
  // program.
  FeedOutcome run() {
    const std::filesystem::path staged_path = program.string() + ".update";
    FeedOutcome seen;
    {
      // The outcome lives in its own block because dropping it deletes the staged file: the bytes
      // are read inside, and the look at what is left comes after the closing brace.
      updater::FeedOutcome outcome = updater::check_update_feed(context);
      if (const auto* e = std::get_if<FeedError>(&outcome)) seen = *e;
      if (const auto* s = std::get_if<updater::StagedUpdate>(&outcome)) {
        EXPECT_EQ(s->file.path(), staged_path);
        seen = Staged{s->version, test_support::read_bytes(staged_path), s->expires_at};
      }
    }
    // symlink_status looks at the name itself. A plain exists would follow a link, and one left
    // behind with no target would pass as nothing there.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(staged_path)));
    return seen;
  }
  std::vector<std::string> targets() {
    std::vector<std::string> seen;
    for (const auto& r : https->requests()) seen.push_back(r.target);
    return seen;
  }
};

FeedOutcome staged(const std::string& version, const std::string& file, const char* expiry = "2025-06-16T00:00:00Z") {
  return Staged{version, file, *updater::parse_rfc3339_utc(expiry)};
}

TEST(UpdateFeed, ANewerSignedReleaseIsStagedWithItsFile) {
  const std::string file = program_file();
  Check check;
  check.https->queue_reply(200, envelope_text(sign(release_for(file).dump())));
  check.https->queue_reply(200, file);
  EXPECT_EQ(check.run(), staged("0.1.3", file));
  const auto requests = check.https->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].host, "updates.example");
  EXPECT_EQ(requests[0].port, 8443);
  EXPECT_EQ(requests[0].target, kFeedUrlTarget);
  EXPECT_EQ(requests[0].max_body_bytes, 65536u);
  EXPECT_EQ(requests[0].ca_file, "/ca/update.pem");
  EXPECT_EQ(requests[0].proxy, "");
  EXPECT_EQ(requests[1].target, "/Marevo-0.1.3-portable");
  // The feed is capped at a fixed 65536 bytes, the file at the size the signed release states,
  // here 4096.
  EXPECT_EQ(requests[1].max_body_bytes, file.size());
}

// Both downloads, straight or through a proxy: 15 s to resolve, 15 s to
// connect, 30 s to send, 60 s for each wait on the reply, no bound in all.
// A system proxy that cannot be used leaves the direct attempt unsent and
// the environment's proxy to try.
TEST(UpdateFeed, EveryDownloadHasTheSameBoundsWhicheverWayItGoes) {
  const std::string file = program_file();
  struct Case {
    const char* what;
    std::vector<std::string> system;
    std::vector<std::string> proxies;  // of the requests sent, in order
  };
  // The environment names a proxy in each row, so the empty proxies of the first row show that the
  // system's answer of direct wins over it. Only the last row, where the system offers nothing but
  // SOCKS, falls back to the variable.
  const Case cases[] = {
      {"straight", {"direct://"}, {"", ""}},
      {"the system's proxy", {"http://sys.example:3128"}, {"sys.example:3128", "sys.example:3128"}},
      {"SOCKS alone: the environment's", {"socks5://s.example:1080"}, {"env.example:8080", "env.example:8080"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Check check;
    check.context.proxies = std::make_shared<platform::sim::FixedProxyResolver>(c.system);
    check.environment["HTTPS_PROXY"] = "env.example:8080";
    check.https->queue_reply(200, envelope_text(sign(release_for(file).dump())));
    check.https->queue_reply(200, file);
    EXPECT_EQ(check.run(), staged("0.1.3", file));
    std::vector<std::string> proxies;
    for (const auto& r : check.https->requests()) {
      proxies.push_back(r.proxy);
      EXPECT_EQ(r.bounds, (platform::HttpsBounds{15000, 15000, 30000, 60000, 0}));
    }
    EXPECT_EQ(proxies, c.proxies);
  }
}

// Each case changes one thing of a valid release (or its envelope, or the
// file served) and names the outcome.
TEST(UpdateFeed, WhatAReleaseMustBe) {
  const std::string file = program_file();
  using Edit = std::function<void(base::Json&)>;
  struct Case {
    const char* what;
    Edit edit;
    FeedOutcome expected;
    std::string served = "";  // the file; "": the valid one
  };
  // Both helpers return a lambda that holds copies of the key pointer and value, because it runs
  // long after the helper has returned.
  auto set = [](const char* key, base::Json value) { return [=](base::Json& r) { r[key] = value; }; };
  auto set_file = [](const char* key, base::Json value) { return [=](base::Json& r) { r["portable"][key] = value; }; };
  const FeedError invalid_file{"release file description is invalid"};
  std::string upper_digest = digest_of(file);
  for (char& c : upper_digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string windows_file = program_file();
  // Three bytes replace three, so the file keeps its 4096 bytes and passes the size check; with
  // its digest in the release as well, only the program type is left to refuse.
  windows_file.replace(0, 3, "MZ\x90");
  // Rows that pair up mark a boundary. With the clock at 15:06:40 an expiry of 15:06:39 is past
  // and one of 15:06:40 still good. 0.1.10 beats 0.1.2 because 10 is compared with 2 as a number.
  // 67108865 is 64 × 1024 × 1024 plus one. Zero bytes is a bad file description, while -1 already
  // fails as release data.
  const Case cases[] = {
      {"the running version", set("version", "0.1.2"), UpToDate{}},
      {"an older one", set("version", "0.0.9"), UpToDate{}},
      {"up to date even with no file",
       [](base::Json& r) {
         // With a newer version the missing portable would be an error. The version is compared
         // first, so a release that is not newer is never asked for its file.
         r["version"] = "0.1.2";
         r.erase("portable");
       },
       UpToDate{}},
      {"numbers, not text: 0.1.10 is newer", [&](base::Json& r) { r = release_for(file, "0.1.10"); },
       staged("0.1.10", file)},
      {"a major above", [&](base::Json& r) { r = release_for(file, "1.0.0"); }, staged("1.0.0", file)},
      {"another app, already expired",
       [](base::Json& r) {
         // Both faults at once: the sentence is about the app, so that is judged before the
         // expiry.
         r["appId"] = "app.other";
         r["expiresAt"] = "2020-01-01T00:00:00Z";
       },
       FeedError{"update is for a different app or platform"}},
      {"the other platform", set("platform", "win32"), FeedError{"update is for a different app or platform"}},
      {"another arch", set("arch", "arm64"), FeedError{"update is for a different app or platform"}},
      {"expired a second ago", set("expiresAt", "2025-06-15T15:06:39Z"), FeedError{"update feed has expired"}},
      {"expiring this very second", set("expiresAt", "2025-06-15T15:06:40Z"),
       staged("0.1.3", file, "2025-06-15T15:06:40Z")},
      {"a fraction of a second", set("expiresAt", "2025-06-16T00:00:00.250Z"), staged("0.1.3", file)},
      {"a space for the T", set("expiresAt", "2025-06-16 00:00:00Z"), FeedError{"bad expiry"}},
      {"a leading v", set("version", "v0.1.3"), FeedError{"bad version"}},
      {"four numbers", set("version", "0.1.3.1"), FeedError{"bad version"}},
      {"no portable build", [](base::Json& r) { r.erase("portable"); }, FeedError{"release has no portable build"}},
      {"a folder before the name", set_file("url", "bin/Marevo-0.1.3-portable"), invalid_file},
      {"another letter case", set_file("url", "marevo-0.1.3-portable"), invalid_file},
      {"the Windows name", set_file("url", "Marevo-0.1.3-portable.exe"), invalid_file},
      {"no bytes", set_file("bytes", 0), invalid_file},
      {"one byte past 64 MiB", set_file("bytes", 67108865), invalid_file},
      {"a short digest", set_file("sha256", digest_of(file).substr(1)), invalid_file},
      {"a digest that is not hex", set_file("sha256", "g" + digest_of(file).substr(1)), invalid_file},
      {"an upper-case digest matches", set_file("sha256", upper_digest), staged("0.1.3", file)},
      {"a required key missing", [](base::Json& r) { r.erase("arch"); }, FeedError{"bad release data"}},
      {"a version that is a number", set("version", 3), FeedError{"bad release data"}},
      {"negative bytes", set_file("bytes", -1), FeedError{"bad release data"}},
      {"a file stopping short", nullptr, FeedError{"download size mismatch (4095 != 4096)"}, file.substr(0, 4095)},
      {"a file with other bytes", nullptr, FeedError{"download checksum mismatch"},
       program_file().replace(100, 1, "q")},
      {"a Windows program", set_file("sha256", digest_of(windows_file)), FeedError{"download is not a Linux program"},
       windows_file},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    base::Json release = release_for(file);
    if (c.edit) c.edit(release);
    Check check;
    check.https->queue_reply(200, envelope_text(sign(release.dump())));
    // The file is queued even for releases that ought to be refused, so one let through by mistake
    // would show as staged and not as a download that failed.
    check.https->queue_reply(200, c.served.empty() ? file : c.served);
    EXPECT_EQ(check.run(), c.expected);
  }
}

// Where the release goes as it downloads: a new file under ".update"
// beside the program, in a folder nobody else may write, deleted again
// when any check fails; nothing is ever renamed by a check.
TEST(UpdateFeed, TheReleaseIsStagedBesideTheProgramOnlyWhenItChecksOut) {
  const std::string file = program_file();
  struct Case {
    const char* what;
    std::function<void(Check&)> arrange;
    std::string served;
    FeedOutcome expected;
    // File operations in order, repeats folded into one. The final remove of a staged outcome is
    // not listed, as the loop takes it off first.
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"a wrong digest after the whole file",
       nullptr,
       program_file().replace(100, 1, "q"),
       FeedError{"download checksum mismatch"},
       {"create marevo.update", "write marevo.update", "remove marevo.update"}},
      {"a link planted at the staged name",
       [](Check& c) {
         // The link's target holds known bytes. Writing through the link would change them, so the
         // check has to remove the link and create its own file, as the call list says.
         test_support::write_bytes(c.folder / "elsewhere", "kept");
         std::filesystem::create_symlink(c.folder / "elsewhere", c.program.string() + ".update");
       },
       file,
       staged("0.1.3", file),
       {"remove marevo.update", "create marevo.update", "write marevo.update"}},
      {"a folder the group may write",
       [](Check& c) { std::filesystem::permissions(c.folder.path(), std::filesystem::perms(0770)); },
       file,
       FeedError{"update folder is not private"},
       {}},
      {"no room for the file",
       [](Check& c) {
         c.context.staging.files.create_new = [](const std::filesystem::path&, const std::filesystem::path&) {
           return base::Result<platform::NewFile>::failure("No space left on device");
         };
       },
       file,
       FeedError{"No space left on device"},
       {"create marevo.update"}},
      {"the program's own file unknown",
       [](Check& c) { c.context.staging.program = base::Result<std::filesystem::path>::failure("no program file"); },
       file,
       FeedError{"no program file"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Check check;
    // Has to come before the wrapping below: the recorders enclose whatever operations the row has
    // left in place, and a later replacement would drop them.
    if (c.arrange) c.arrange(check);
    auto calls = std::make_shared<std::vector<std::string>>();
    platform::ProgramFiles& files = check.context.staging.files;
    auto note = [calls](const char* call, const std::filesystem::path& p) {
      const std::string line = std::string(call) + " " + p.filename().string();
      // Folds a run of equal lines, so the list does not depend on how many pieces the download is
      // written in: 4096 bytes in one piece or four give a single "write marevo.update".
      if (calls->empty() || calls->back() != line) calls->push_back(line);
    };
    // The capture takes the old function before the assignment replaces it. Looking up
    // files.remove inside the body would make the wrapper call itself without end.
    files.remove = [note, remove = files.remove](const std::filesystem::path& p) {
      note("remove", p);
      return remove(p);
    };
    // Noted although no row lists a rename, so that any rename breaks the comparison.
    files.rename = [note, rename = files.rename](const std::filesystem::path& from, const std::filesystem::path& to) {
      note("rename", from);
      return rename(from, to);
    };
    files.create_new = [note, create = files.create_new](const std::filesystem::path& p,
                                                         const std::filesystem::path& model) {
      note("create", p);
      base::Result<platform::NewFile> created = create(p, model);
      if (created)
        created->write = [note, p, write = created->write](std::span<const std::uint8_t> piece) {
          note("write", p);
          return write(piece);
        };
      return created;
    };
    check.https->queue_reply(200, envelope_text(sign(release_for(file).dump())));
    check.https->queue_reply(200, c.served);
    EXPECT_EQ(check.run(), c.expected);
    // What the check did to files; dropping a staged outcome deletes its file.
    std::vector<std::string> seen = *calls;
    // run() has dropped its outcome by now, so a staged row ends with one more remove, which is
    // checked and taken off before the lists are compared.
    if (std::holds_alternative<Staged>(c.expected)) {
      ASSERT_FALSE(seen.empty());
      EXPECT_EQ(seen.back(), "remove marevo.update");
      seen.pop_back();
    }
    EXPECT_EQ(seen, c.calls);
    EXPECT_EQ(test_support::read_bytes(check.program), "running program");
    if (std::filesystem::exists(check.folder / "elsewhere")) {
      EXPECT_EQ(test_support::read_bytes(check.folder / "elsewhere"), "kept");
    }
    std::filesystem::permissions(check.folder.path(), std::filesystem::perms(0700));
  }
}

TEST(UpdateFeed, TheEnvelopeAndItsSignature) {
  const std::string file = program_file();
  const std::string release = release_for(file).dump();
  const Envelope good = sign(release);
  auto with = [](Envelope e, std::function<void(Envelope&)> edit) {
    edit(e);
    return envelope_text(e);
  };
  base::Json other_format = base::Json::parse(envelope_text(good));
  other_format["format"] = "quillmoss-release-v2";
  base::Json numeric_payload = base::Json::parse(envelope_text(good));
  numeric_payload["payload"] = 12;
  struct Case {
    const char* what;
    std::string feed;
    FeedOutcome expected;
  };
  // The sentences tell the steps apart. "bad signature" means it cannot be one, as with 63 bytes
  // in place of 64; "update signature check failed" means it is well formed but not for this
  // payload. A payload that does not decode is named as such even though its signature no longer
  // fits either. The last row is properly signed and so gets as far as the release data.
  const Case cases[] = {
      {"white space around payload and signature",
       with(good,
            [](Envelope& e) {
              // White space at the ends is outside the base64 text, and the signature covers the
              // decoded payload, so neither is harmed.
              e.payload = "\n " + e.payload + " \t";
              e.signature = " " + e.signature + "\r\n";
            }),
       staged("0.1.3", file)},
      {"signed over the base64 text", envelope_text(sign(release, true)), FeedError{"update signature check failed"}},
      {"another release's signature",
       with(good, [&](Envelope& e) { e.signature = sign(release_for(file, "0.1.4").dump()).signature; }),
       FeedError{"update signature check failed"}},
      {"not JSON", "<feed/>", FeedError{"update feed is not valid JSON"}},
      {"a key missing", R"({"format":"quillmoss-release-v1","payload":"e30="})",
       FeedError{"update feed is not valid JSON"}},
      {"a key of another type", numeric_payload.dump(), FeedError{"update feed is not valid JSON"}},
      {"another format", other_format.dump(), FeedError{"unknown update feed format"}},
      {"a payload that is not base64", with(good, [](Envelope& e) { e.payload = "*" + e.payload.substr(1); }),
       FeedError{"bad payload"}},
      {"a payload without its padding", with(good, [](Envelope& e) { e.payload = "e30"; }), FeedError{"bad payload"}},
      {"a signature of 63 bytes",
       with(good, [](Envelope& e) { e.signature = base::base64_encode(std::string(63, 's')); }),
       FeedError{"bad signature"}},
      {"a signed payload that is not JSON", envelope_text(sign("not a release")), FeedError{"bad release data"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Check check;
    check.https->queue_reply(200, c.feed);
    check.https->queue_reply(200, file);
    EXPECT_EQ(check.run(), c.expected);
  }
}

TEST(UpdateFeed, TheBuildsOwnValues) {
  const std::string file = program_file();
  struct Case {
    const char* what;
    std::function<void(updater::UpdateSettings&)> edit;
    FeedOutcome expected;
    // How far the check got: 0 where the settings name no service and nothing is sent, 1 where the
    // feed was fetched but the key or the running version was then found unusable, so the file was
    // not asked for.
    std::size_t requests;
  };
  const Case cases[] = {
      {"no key", [](auto& s) { s.verifying_key = ""; }, FeedError{"no update service in this build"}, 0},
      {"no origin", [](auto& s) { s.origin = ""; }, FeedError{"no update service in this build"}, 0},
      {"an http origin", [](auto& s) { s.origin = "http://127.0.0.1:8080"; },
       FeedError{"no update service in this build"}, 0},
      {"an empty host", [](auto& s) { s.origin = "https://"; }, FeedError{"no update service in this build"}, 0},
      {"a key that is no point of the curve",
       [](auto& s) { s.verifying_key = base::base64_encode(std::string(32, '\xff')); }, FeedError{"bad built-in key"},
       1},
      {"a key of 31 bytes", [](auto& s) { s.verifying_key = base::base64_encode(std::string(31, 'k')); },
       FeedError{"bad built-in key"}, 1},
      {"a running version that is no triple", [](auto& s) { s.version = "0.1"; }, FeedError{"bad current version"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Check check;
    c.edit(check.context.settings);
    check.https->queue_reply(200, envelope_text(sign(release_for(file).dump())));
    check.https->queue_reply(200, file);
    EXPECT_EQ(check.run(), c.expected);
    EXPECT_EQ(check.https->requests().size(), c.requests);
  }
}

TEST(UpdateFeed, TheFeedVariableNamesADocumentOnTheServiceHostOnly) {
  const std::string file = program_file();
  struct Case {
    std::string given;
    std::vector<std::string> targets;
  };
  // The slash at the end matters: the row with the longer host name ending in .evil also begins
  // with the origin, and only a slash after the port tells the two apart.
  const std::string host = std::string(kOrigin) + "/";
  // The file is looked for in the folder of the feed that was used, so beta/feed.json leads to
  // /beta/. A query goes out with the feed request and is dropped for the file. A value that is
  // not accepted is no error: the check asks for /latest.json and still stages the release.
  const Case cases[] = {
      {host + "beta/feed.json", {"/beta/feed.json", "/beta/Marevo-0.1.3-portable"}},
      {host + "beta/feed.json?channel=2.json", {"/beta/feed.json?channel=2.json", "/beta/Marevo-0.1.3-portable"}},
      {"https://other.example:8443/beta/feed.json", {"/latest.json", "/Marevo-0.1.3-portable"}},
      {"https://updates.example:8443.evil/feed.json", {"/latest.json", "/Marevo-0.1.3-portable"}},
      {host + "beta/feed.xml", {"/latest.json", "/Marevo-0.1.3-portable"}},
      {host + "beta/../feed.json", {"/latest.json", "/Marevo-0.1.3-portable"}},
      {"http://updates.example:8443/feed.json", {"/latest.json", "/Marevo-0.1.3-portable"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    Check check;
    check.environment["MAREVO_UPDATE_FEED"] = c.given;
    check.https->queue_reply(200, envelope_text(sign(release_for(file).dump())));
    check.https->queue_reply(200, file);
    EXPECT_EQ(check.run(), staged("0.1.3", file));
    EXPECT_EQ(check.targets(), c.targets);
  }
}

TEST(UpdateFeed, ADownloadsSentenceEndsTheCheck) {
  const std::string file = program_file();
  struct Case {
    const char* what;
    // Queued in this order, and each one has to be used: the request count is compared with their
    // number, so a retry or an early stop both show.
    std::vector<platform::HttpsOutcome> replies;
    FeedError expected;
  };
  const std::string feed = envelope_text(sign(release_for(file).dump()));
  // The limit is the 4096 bytes the release states, so one byte more gives the sentence about the
  // limit, not the one about a size mismatch. A 302 is reported as a status and not followed.
  const Case cases[] = {
      {"the feed missing", {platform::HttpsReply{404, {}, ""}}, {"update HTTP status 404"}},
      {"the file moved",
       {platform::HttpsReply{200, {}, feed}, platform::HttpsReply{302, {}, ""}},
       {"update HTTP status 302"}},
      {"the file running past its size",
       {platform::HttpsReply{200, {}, feed}, platform::HttpsReply{200, {}, file + "x"}},
       {"update download exceeds limit"}},
      {"the file cut off",
       {platform::HttpsReply{200, {}, feed},
        platform::HttpsFailure{platform::HttpsFailureKind::offline, platform::HttpsFailureStage::after_head}},
       {"update download interrupted"}},
      {"an address the transport cannot read",
       {platform::HttpsReply{200, {}, feed}, platform::HttpsFailure{platform::HttpsFailureKind::malformed_address}},
       {"update connection failed"}},
      {"no transport to be had",
       {platform::HttpsReply{200, {}, feed},
        platform::HttpsFailure{platform::HttpsFailureKind::other, platform::HttpsFailureStage::setup}},
       {"update connection unavailable"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Check check;
    for (const auto& reply : c.replies) check.https->queue(reply);
    EXPECT_EQ(check.run(), FeedOutcome(c.expected));
    EXPECT_EQ(check.https->requests().size(), c.replies.size()) << "nothing is retried";
  }
}

}  // namespace
