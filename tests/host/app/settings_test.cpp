/*
 * Checks how the program's settings are chosen from values fixed at build time and, where a build
 * left them empty, from test environment variables. The tests work through three stages: the form
 * rule for a single build value, the choice over a table of rows, and what the pages and their
 * connection list receive from the finished record. Tests of the choice take rows from the
 * program's own table, often with replaced build values so that the outcome does not hang on this
 * build's configuration, and pass in a fake environment. They then compare the chosen values and
 * the refusal lines, and often the names that were looked up, since not reading a variable is part
 * of the contract.
 */
#include "app/settings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/strict_json.hpp"
#include "support/files.hpp"
#include "support/source_tree.hpp"

namespace {

// An environment of the given variables that notes every name asked for.
struct FakeEnvironment {
  // A name missing here reads as unset, while a name mapped to "" reads as set but empty. The
  // tests need both, because the two reach choose_settings as different optionals.
  std::map<std::string, std::string> values;
  // Kept in call order with repeats, so comparing it with a list proves the order of the lookups
  // as well as that no variable was read twice.
  std::vector<std::string> asked;

  // The returned function holds a pointer to this object, so the environment must stay alive and
  // in place while the function is in use. The tests keep it as a local and read `asked` after the
  // choice has returned.
  platform::EnvironmentLookup lookup() {
    return [this](const std::string& name) -> std::optional<std::string> {
      asked.push_back(name);
      auto it = values.find(name);
      return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
  }
};

using Rows = std::array<app::SettingRow, app::kSettingRows.size()>;
using BuildValues = std::vector<std::pair<std::string app::Settings::*, std::string_view>>;

// The program's table with the build values a case gives, every other one
// empty, as a build that set only those would have it.
Rows rows_built_with(const BuildValues& values) {
  // Works on a copy, so a case cannot disturb the shared table, and the row order, variable names
  // and kinds stay those of the program.
  Rows rows = app::kSettingRows;
  for (app::SettingRow& row : rows) {
    // Text rows keep their value. Clearing the others first means that an origin or key compiled
    // into this build cannot leak into a case that did not name it.
    row.build_value = row.kind == app::SettingKind::Text ? row.build_value : "";
    for (const auto& [field, value] : values) {
      // Rows are matched by member pointer, not by variable name, because two rows may read the
      // same variable yet fill different fields. For a field listed twice the later pair wins, and
      // a field without a row is passed over silently.
      if (row.field == field) row.build_value = value;
    }
  }
  return rows;
}

// The one row of the table that fills `field`.
app::SettingRow row_of(std::string app::Settings::*field) {
  for (const app::SettingRow& row : app::kSettingRows) {
    if (row.field == field) return row;
  }
  // A fatal ASSERT needs a function returning void, so a missing row is recorded as a non-fatal
  // failure and an empty row is handed back. The calling test goes on but is already marked as
  // failed.
  ADD_FAILURE() << "no row";
  return {};
}

// The variable that the service origin's row reads. The single-row tests use it both to fill the
// environment and to recognise the start of a refusal.
constexpr const char* kVariable = "MAREVO_TEST_SERVICE_ORIGIN";

// The build values are checked by their kind's rule when the program is
// compiled; the loopback rule is the strict one.
static_assert(app::valid_build_value(app::SettingKind::Origin, "http://127.0.0.1:8080"));
// The rule can be evaluated by the compiler, so it judges the text alone and resolves no names:
// localhost fails even where it means the same machine.
static_assert(!app::valid_build_value(app::SettingKind::Origin, "http://localhost:1"));
static_assert(!app::valid_build_value(app::SettingKind::Origin, "http://127.0.0.1.example.com:1"));
// The same text passes as Origin above, so it is the kind that decides whether plain http on
// loopback is allowed.
static_assert(!app::valid_build_value(app::SettingKind::HttpsOrigin, "http://127.0.0.1:8080"));

// Runs the form rule alone, with no table or environment. An empty value passes for the origin,
// key and CA file kinds because it means that the build left the setting out.
TEST(Settings, EachBuildValueHasItsKindsForm) {
  using app::SettingKind;
  // Keys are judged by their decoded length. 44 characters are 11 groups of 3 bytes, or 33; one
  // "=" takes that to the accepted 32, two take it to 31, which fails. The eight characters of the
  // short key give 6 bytes and fail too. The origins with a space, semicolon or quote check that
  // one value cannot carry further text behind a valid beginning.
  const std::tuple<SettingKind, std::string_view, bool> cases[] = {
      {SettingKind::Origin, "", true},
      {SettingKind::Origin, "https://api.example.com", true},
      {SettingKind::Origin, "https://example.com:8443", true},
      {SettingKind::Origin, "http://127.0.0.1:8080", true},
      {SettingKind::Origin, "https://127.0.0.1:8443", true},
      // Loopback only as 127.0.0.1 with a port; a longer host is not it.
      {SettingKind::Origin, "http://localhost:1", false},
      {SettingKind::Origin, "http://localhost:3000", false},
      {SettingKind::Origin, "http://127.0.0.1.example.com:1", false},
      {SettingKind::Origin, "http://127.0.0.1", false},
      {SettingKind::Origin, "http://127.0.0.1:8080/", false},
      {SettingKind::Origin, "http://example.com", false},
      {SettingKind::Origin, "https://", false},
      {SettingKind::Origin, "https://example.com/", false},
      {SettingKind::Origin, "https://example.com/path", false},
      {SettingKind::Origin, "https://a.com https://b.com", false},
      {SettingKind::Origin, "https://a.com; script-src *", false},
      {SettingKind::Origin, "https://a.com'", false},
      {SettingKind::Origin, "ftp://a.com", false},
      {SettingKind::HttpsOrigin, "", true},
      {SettingKind::HttpsOrigin, "https://cloud.example:9443", true},
      {SettingKind::HttpsOrigin, "http://127.0.0.1:8080", false},
      {SettingKind::HttpsOrigin, "https://cloud.example/v2", false},
      {SettingKind::Key, "", true},
      {SettingKind::Key, "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=", true},
      {SettingKind::Key, "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg==", false},
      {SettingKind::Key, "Zm9vYmFy", false},
      {SettingKind::CaFile, "", true},
      {SettingKind::CaFile, "/etc/marevo/ca.pem", true},
      {SettingKind::CaFile, "ca.pem", false},
      {SettingKind::Text, "anything at all", true},
  };
  for (const auto& [kind, value, ok] : cases) {
    // A non-fatal check, so one wrong row does not hide the rest. The message gives the kind as
    // its number and then the value.
    EXPECT_EQ(app::valid_build_value(kind, value), ok) << static_cast<int>(kind) << " " << value;
  }
}

TEST(Settings, AnOriginTheBuildLeftEmptyTakesOnlyALoopbackOne) {
  struct Case {
    const char* build;
    const char* given;  // nullptr: unset
    // The expected setting, which is empty both when nothing was given and when the given value
    // was refused; `refused` tells the two apart.
    const char* chosen;
    bool refused;
  };
  // Forty ones make a number far beyond 64 bits, so a port parser that let its sum wrap round
  // could take it for a valid port. The string is a named local because the table below keeps a
  // bare pointer into it.
  const std::string long_port = "http://127.0.0.1:" + std::string(40, '1');
  // The port cases stand on both sides of each limit: 1 and 65535 are taken, 0 and 65536 refused.
  // 08080 is refused although its number is in range, so the spelling counts as well as the value.
  const Case cases[] = {
      // The build's value wins, and the variable is never read.
      {"https://api.example.com", "http://127.0.0.1:8080", "https://api.example.com", false},
      {"https://api.example.com", nullptr, "https://api.example.com", false},
      // Unset or empty: nothing, quietly.
      {"", nullptr, "", false},
      {"", "", "", false},
      // Loopback with a port.
      {"", "http://127.0.0.1:8080", "http://127.0.0.1:8080", false},
      {"", "https://127.0.0.1:443", "https://127.0.0.1:443", false},
      {"", "http://127.0.0.1:1", "http://127.0.0.1:1", false},
      {"", "https://127.0.0.1:65535", "https://127.0.0.1:65535", false},
      // Another host, or one that only starts like ours.
      {"", "http://127.0.0.1.evil:1", "", true},
      {"", "http://localhost:1", "", true},
      {"", "http://10.0.0.1:1", "", true},
      {"", "http://[::1]:1", "", true},
      {"", "http://user@127.0.0.1:1", "", true},
      {"", "http://127.0.0.1:1@evil.example", "", true},
      {"", "https://api.example.com", "", true},
      // Anything after the port.
      {"", "https://127.0.0.1:1/x", "", true},
      {"", "http://127.0.0.1:8080/", "", true},
      {"", "http://127.0.0.1:8080?x", "", true},
      {"", "http://127.0.0.1:8080 https://evil.example", "", true},
      // The port: present, 1-65535, plain digits.
      {"", "http://127.0.0.1:0", "", true},
      {"", "http://127.0.0.1:65536", "", true},
      {"", "http://127.0.0.1:99999", "", true},
      {"", long_port.c_str(), "", true},
      {"", "http://127.0.0.1:", "", true},
      {"", "http://127.0.0.1", "", true},
      {"", "http://127.0.0.1:08080", "", true},
      {"", "http://127.0.0.1:+80", "", true},
      {"", "http://127.0.0.1:-1", "", true},
      {"", "http://127.0.0.1:0x50", "", true},
      // No trimming, no other scheme or spelling.
      {"", " http://127.0.0.1:80", "", true},
      {"", "http://127.0.0.1:80\n", "", true},
      {"", "HTTP://127.0.0.1:80", "", true},
      {"", "ws://127.0.0.1:80", "", true},
      {"", "//127.0.0.1:80", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.build) + " / " + (c.given ? c.given : "(unset)"));
    FakeEnvironment env;
    // A null `given` adds no entry, so the lookup reports the variable as unset. An empty string
    // is stored and reported as set, and both must end in silence.
    if (c.given) env.values[kVariable] = c.given;
    // Takes the real row and replaces just its build value, so the variable's name and the rule
    // under test remain the program's own.
    app::SettingRow row = row_of(&app::Settings::service_origin);
    row.build_value = c.build;
    const app::SettingsChoice choice = app::choose_settings(std::array{row}, env.lookup());
    EXPECT_EQ(choice.settings.service_origin, c.chosen);
    // Fatal, because the next check reads refusals[0]. It also fixes the number: a refused value
    // gives exactly one line, an accepted or absent one gives none.
    ASSERT_EQ(choice.refusals.size(), c.refused ? 1u : 0u);
    if (c.refused) {
      // The space after the name makes the match cover the whole name, so a longer variable name
      // with the same beginning would not pass.
      EXPECT_TRUE(choice.refusals[0].starts_with(std::string(kVariable) + " ")) << choice.refusals[0];
    }
    if (*c.build) {
      EXPECT_TRUE(env.asked.empty()) << "a build with its origin set never reads the variable";
    } else {
      // The variable is looked up exactly once whether it is unset, accepted or refused.
      EXPECT_EQ(env.asked, std::vector<std::string>{kVariable});
    }
  }
}

// A refusal is one line of plain text, whatever the variable held.
TEST(Settings, ARefusalQuotesABoundedPlainPieceOfTheValue) {
  // Each value tries another way to spoil a log line: sheer length, a line break that starts a
  // second message, terminal escapes with embedded quotes, and bytes outside ASCII, some of which
  // are not valid UTF-8.
  const std::string values[] = {
      std::string(100000, 'A'),
      "http://evil.example:1\nMarevo: forged line",
      "http://\x1b[31mred\x1b[0m\r\t\"quoted\"",
      "http://caf\xc3\xa9.example:1 \xff\xfe",
  };
  for (const std::string& value : values) {
    FakeEnvironment env;
    env.values[kVariable] = value;
    const app::SettingsChoice choice =
        app::choose_settings(std::array{row_of(&app::Settings::service_origin)}, env.lookup());
    ASSERT_EQ(choice.refusals.size(), 1u);
    const std::string refusal = choice.refusals[0];
    SCOPED_TRACE(refusal);
    EXPECT_TRUE(refusal.starts_with(std::string(kVariable) + " ignored: \""));
    // The limit covers the whole line with its name and explanation, so the 100000-character value
    // has to be cut for the test to pass.
    EXPECT_LT(refusal.size(), 160u);
    // Printable ASCII, and the ellipsis of a cut value.
    std::string plain = refusal;
    // The ellipsis takes three bytes in UTF-8, hence the 3. It has to go before the next check, as
    // its bytes lie outside ASCII and would fail there.
    for (auto at = plain.find("…"); at != std::string::npos; at = plain.find("…")) plain.erase(at, 3);
    // The two bounds work whether char is signed or not: a byte such as 0xff is either negative
    // and below 0x20, or 255 and above 0x7f. The cast through unsigned char prints it as 255 in
    // either case.
    for (char c : plain) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << static_cast<int>(static_cast<unsigned char>(c));
    // Only the opening and closing quote of the piece.
    EXPECT_EQ(std::count(refusal.begin(), refusal.end(), '"'), 2);
  }
}

// Uses the overload without a table, and so the values this build really has. The expectations are
// worked out from the same macros, which lets the test hold for builds that set these origins and
// for builds that leave them empty.
TEST(Settings, TheRecordTakesEachRowByItsRule) {
  FakeEnvironment env;
  // The site origin is a value the rule refuses. The version entry is a decoy: its name is not
  // among the expected lookups, and the version must still be the build's.
  env.values = {{"MAREVO_TEST_SERVICE_ORIGIN", "http://127.0.0.1:8080"},
                {"MAREVO_TEST_SITE_ORIGIN", "http://localhost:1"},
                {"MAREVO_TEST_VERSION", "9.9.9"}};
  const app::SettingsChoice choice = app::choose_settings(env.lookup());
  const app::Settings& s = choice.settings;

  EXPECT_EQ(s.version, MAREVO_VERSION);
  const std::string service_build = MAREVO_SERVICE_ORIGIN, site_build = MAREVO_SITE_ORIGIN;
  EXPECT_EQ(s.service_origin, service_build.empty() ? "http://127.0.0.1:8080" : service_build);
  EXPECT_EQ(s.site_origin, site_build);
  std::vector<std::string> expected_asked, expected_refusals;
  if (service_build.empty()) expected_asked.push_back("MAREVO_TEST_SERVICE_ORIGIN");
  if (site_build.empty()) {
    expected_asked.push_back("MAREVO_TEST_SITE_ORIGIN");
    // The exact text is compared here, while the other tests look at its beginning and shape. A
    // change to the wording has to be made here too.
    expected_refusals.push_back(
        "MAREVO_TEST_SITE_ORIGIN ignored: \"http://localhost:1\" is not http://127.0.0.1:<port> or "
        "https://127.0.0.1:<port>");
  }
  // Each group's variables in table order, each variable asked for once:
  // the updater's origin is the pages' service, its CA file the cloud's.
  const bool cloud_built = !std::string_view(MAREVO_CLOUD_ORIGIN).empty();
  // The three names are asked for although none is set, and this adds no refusal: a group with
  // nothing given is simply absent.
  if (!cloud_built) {
    for (const char* name : {"MAREVO_TEST_CLOUD_ORIGIN", "MAREVO_TEST_CLOUD_SNAPSHOT_KEY", "MAREVO_TEST_CA_FILE"})
      expected_asked.push_back(name);
  }
  // The updater's variables count only while the build has neither a service origin nor an update
  // key. With no key given the group stays quiet, so no refusal is expected even though the
  // service origin given is plain http.
  if (service_build.empty() && std::string_view(MAREVO_UPDATE_KEY).empty()) {
    expected_asked.push_back("MAREVO_TEST_UPDATE_KEY");
    // When the cloud came from the environment, its group has already asked for the CA file and
    // the name must not appear again. When the cloud came from the build, the updater is the first
    // to ask.
    if (cloud_built) expected_asked.push_back("MAREVO_TEST_CA_FILE");
  }
  EXPECT_EQ(env.asked, expected_asked);
  EXPECT_EQ(choice.refusals, expected_refusals);
}

// A 32-byte key in standard base64.
const std::string kKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

constexpr const char* kCloudOriginVariable = "MAREVO_TEST_CLOUD_ORIGIN";
constexpr const char* kCloudKeyVariable = "MAREVO_TEST_CLOUD_SNAPSHOT_KEY";
constexpr const char* kCaFileVariable = "MAREVO_TEST_CA_FILE";

// A group's three values as chosen; the refusal: only whether there is one.
struct GroupChosen {
  std::string origin;
  std::string key;
  std::string ca_file;
  // Empty means that no refusal is expected. The "x" in the tables is just a mark for one refusal;
  // its text is not compared.
  std::string refusal;
};

// The cloud's origin, key and CA file are taken as a unit: a single missing or malformed value
// discards the other two and gives one refusal for the group. Most cases therefore start from a
// complete set and spoil one part of it.
TEST(Settings, TheCloudsThreeValuesComeTogether) {
  struct Case {
    const char* what;
    const char* build_origin;
    const char* build_key;
    const char* build_ca;
    std::vector<std::pair<std::string, std::string>> given;
    GroupChosen chosen;
  };
  const std::string origin = "https://127.0.0.1:8443";
  const std::vector<std::pair<std::string, std::string>> all = {
      {kCloudOriginVariable, origin}, {kCloudKeyVariable, kKey}, {kCaFileVariable, "/tmp/ca.pem"}};
  // Changes the value of an entry that `all` already has. A name that is not there would leave the
  // set as it was, and the case would then test the complete set instead.
  auto with = [&](const char* name, std::string value) {
    auto given = all;
    for (auto& [n, v] : given) {
      if (n == name) v = std::move(value);
    }
    return given;
  };
  auto without = [&](const char* name) {
    auto given = all;
    std::erase_if(given, [&](const auto& entry) { return entry.first == name; });
    return given;
  };
  // The build's cloud is also taken whole. In the first case its CA file is empty and stays empty,
  // although the environment offers /tmp/ca.pem. Among incomplete sets, a lone CA file is the
  // quiet one; a lone origin is refused.
  const Case cases[] = {
      {"the build's values, never the variables",
       "https://cloud.example",
       kKey.c_str(),
       "",
       all,
       {"https://cloud.example", kKey, "", ""}},
      {"the build's CA file with them",
       "https://cloud.example:9443",
       kKey.c_str(),
       "/etc/marevo/ca.pem",
       all,
       {"https://cloud.example:9443", kKey, "/etc/marevo/ca.pem", ""}},
      {"nothing given: no cloud, quietly", "", "", "", {}, {}},
      {"empty values count as unset", "", "", "", with(kCloudOriginVariable, ""), {"", "", "", "x"}},
      {"the three together", "", "", "", all, {origin, kKey, "/tmp/ca.pem", ""}},
      {"no CA file", "", "", "", without(kCaFileVariable), {"", "", "", "x"}},
      {"no key", "", "", "", without(kCloudKeyVariable), {"", "", "", "x"}},
      {"only an origin", "", "", "", {{kCloudOriginVariable, origin}}, {"", "", "", "x"}},
      {"only the CA file, which the updater's tests share: no cloud, quietly",
       "",
       "",
       "",
       {{kCaFileVariable, "/tmp/ca.pem"}},
       {}},
      {"a plain http origin", "", "", "", with(kCloudOriginVariable, "http://127.0.0.1:8443"), {"", "", "", "x"}},
      {"another host", "", "", "", with(kCloudOriginVariable, "https://cloud.example:8443"), {"", "", "", "x"}},
      {"no port", "", "", "", with(kCloudOriginVariable, "https://127.0.0.1"), {"", "", "", "x"}},
      {"a path", "", "", "", with(kCloudOriginVariable, origin + "/v2"), {"", "", "", "x"}},
      {"a key of 31 bytes",
       "",
       "",
       "",
       with(kCloudKeyVariable, "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg=="),
       {"", "", "", "x"}},
      {"an unpadded key", "", "", "", with(kCloudKeyVariable, kKey.substr(0, 43)), {"", "", "", "x"}},
      {"a URL-safe key",
       "",
       "",
       "",
       with(kCloudKeyVariable, "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh-="),
       {"", "", "", "x"}},
      {"a relative CA file", "", "", "", with(kCaFileVariable, "ca.pem"), {"", "", "", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeEnvironment env;
    // An entry with an empty value is still stored, so the "empty values" case reaches the choice
    // as set but empty. It must be treated like a missing origin, which leaves the set incomplete.
    for (const auto& [name, value] : c.given) env.values[name] = value;
    // The other rows are the build's, so that only the cloud's group reads
    // the environment.
    const Rows rows = rows_built_with({{&app::Settings::service_origin, "https://api.example"},
                                       {&app::Settings::site_origin, "https://site.example"},
                                       {&app::Settings::update_origin, "https://api.example"},
                                       {&app::Settings::update_key, kKey},
                                       {&app::Settings::cloud_origin, c.build_origin},
                                       {&app::Settings::cloud_snapshot_key, c.build_key},
                                       {&app::Settings::ca_file, c.build_ca},
                                       {&app::Settings::update_ca_file, c.build_ca}});
    const app::SettingsChoice choice = app::choose_settings(rows, env.lookup());
    EXPECT_EQ(choice.settings.cloud_origin, c.chosen.origin);
    EXPECT_EQ(choice.settings.cloud_snapshot_key, c.chosen.key);
    EXPECT_EQ(choice.settings.ca_file, c.chosen.ca_file);
    // One refusal at most, even though three rows are dropped together. It is fatal so that the
    // expected count is settled before the line is examined.
    ASSERT_EQ(choice.refusals.size(), c.chosen.refusal.empty() ? 0u : 1u);
    if (!choice.refusals.empty()) {
      const std::string& refusal = choice.refusals[0];
      EXPECT_TRUE(refusal.starts_with(
          "MAREVO_TEST_CLOUD_ORIGIN, MAREVO_TEST_CLOUD_SNAPSHOT_KEY and MAREVO_TEST_CA_FILE ignored: "))
          << refusal;
      EXPECT_EQ(refusal.find('\n'), std::string::npos);
      // The key is never quoted back.
      EXPECT_EQ(refusal.find("AAEC"), std::string::npos);
    }
    // Tests the first character, which is zero for an empty build origin. These cases offer a
    // complete valid set, so an empty `asked` shows that the build's origin alone shuts the
    // variables out.
    if (*c.build_origin) {
      EXPECT_TRUE(env.asked.empty()) << "a build with a cloud never reads the variables";
    }
  }
}

// The updater's group follows the all-or-nothing rule too, but its key decides whether it was
// meant at all. The service origin and CA file may have been set for others, so without a key the
// group is silently absent; with a key, a missing or bad partner is refused.
TEST(Settings, TheUpdatersThreeValuesComeTogetherAndOnlyForALoopbackService) {
  using Given = std::map<std::string, std::string>;
  const std::string origin = "https://127.0.0.1:8443";
  const Given all = {
      {"MAREVO_TEST_SERVICE_ORIGIN", origin}, {"MAREVO_TEST_UPDATE_KEY", kKey}, {"MAREVO_TEST_CA_FILE", "/tmp/ca.pem"}};
  // A null value removes the variable and an empty string keeps it as set but empty. The "no
  // origin" case uses the empty form and the "no CA file" case the removed one, and both must be
  // refused.
  auto with = [&](const char* name, const char* value) {
    Given given = all;
    if (value)
      given[name] = value;
    else
      given.erase(name);
    return given;
  };
  struct Case {
    const char* what;
    const char* build_origin;
    const char* build_key;
    Given given;
    GroupChosen chosen;
  };
  // The CA file's row has the build value /etc/marevo/ca.pem in each case, yet "nothing given"
  // expects an empty path and "the three together" expects /tmp/ca.pem. The build's CA file thus
  // applies only along with the build's origin and is not mixed with values from the environment.
  const Case cases[] = {
      {"the build's service, never the variables",
       "https://updates.example",
       kKey.c_str(),
       all,
       {"https://updates.example", kKey, "/etc/marevo/ca.pem", ""}},
      {"the build's origin without a key: no variables either",
       "https://updates.example",
       "",
       all,
       {"https://updates.example", "", "/etc/marevo/ca.pem", ""}},
      {"nothing given", "", "", {}, {}},
      // The origin and the CA file alone belong to the pages and the cloud.
      {"no key: not meant for the updater", "", "", with("MAREVO_TEST_UPDATE_KEY", nullptr), {}},
      {"the three together", "", "", all, {origin, kKey, "/tmp/ca.pem", ""}},
      {"no CA file", "", "", with("MAREVO_TEST_CA_FILE", nullptr), {"", "", "", "x"}},
      {"no origin", "", "", with("MAREVO_TEST_SERVICE_ORIGIN", ""), {"", "", "", "x"}},
      {"an http origin", "", "", with("MAREVO_TEST_SERVICE_ORIGIN", "http://127.0.0.1:8443"), {"", "", "", "x"}},
      {"another host", "", "", with("MAREVO_TEST_SERVICE_ORIGIN", "https://updates.example:8443"), {"", "", "", "x"}},
      {"a longer host", "", "", with("MAREVO_TEST_SERVICE_ORIGIN", "https://127.0.0.1.evil:8443"), {"", "", "", "x"}},
      {"no port", "", "", with("MAREVO_TEST_SERVICE_ORIGIN", "https://127.0.0.1"), {"", "", "", "x"}},
      {"a path", "", "", with("MAREVO_TEST_SERVICE_ORIGIN", "https://127.0.0.1:8443/feed"), {"", "", "", "x"}},
      {"a key of 31 bytes",
       "",
       "",
       with("MAREVO_TEST_UPDATE_KEY", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg=="),
       {"", "", "", "x"}},
      {"a relative CA file", "", "", with("MAREVO_TEST_CA_FILE", "ca.pem"), {"", "", "", "x"}},
  };
  // The refusal names the whole group in this fixed order, whichever of the three values was at
  // fault.
  const std::string names = "MAREVO_TEST_SERVICE_ORIGIN, MAREVO_TEST_UPDATE_KEY and MAREVO_TEST_CA_FILE ignored: ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeEnvironment env;
    env.values = c.given;
    // The pages' rows and the cloud's are the build's, so that only the
    // updater's group reads the environment.
    const Rows rows = rows_built_with({{&app::Settings::service_origin, "https://api.example"},
                                       {&app::Settings::site_origin, "https://site.example"},
                                       {&app::Settings::cloud_origin, "https://cloud.example"},
                                       {&app::Settings::cloud_snapshot_key, kKey},
                                       {&app::Settings::ca_file, "/etc/marevo/ca.pem"},
                                       {&app::Settings::update_origin, c.build_origin},
                                       {&app::Settings::update_key, c.build_key},
                                       {&app::Settings::update_ca_file, "/etc/marevo/ca.pem"}});
    const app::SettingsChoice choice = app::choose_settings(rows, env.lookup());
    EXPECT_EQ(choice.settings.update_origin, c.chosen.origin);
    EXPECT_EQ(choice.settings.update_key, c.chosen.key);
    EXPECT_EQ(choice.settings.update_ca_file, c.chosen.ca_file);
    ASSERT_EQ(choice.refusals.size(), c.chosen.refusal.empty() ? 0u : 1u);
    // Holds for the build origin without a key as well: the missing key is not filled in from the
    // environment, and the updater's key stays empty.
    if (*c.build_origin) {
      EXPECT_TRUE(env.asked.empty());
    }
    if (!choice.refusals.empty()) {
      const std::string& refusal = choice.refusals[0];
      EXPECT_TRUE(refusal.starts_with(names)) << refusal;
      EXPECT_EQ(refusal.find('\n'), std::string::npos);
      EXPECT_EQ(refusal.find("AAEC"), std::string::npos) << "the key is never quoted";
    }
  }
}

// The variables two rows read give both the same value, and are asked for
// once.
TEST(Settings, AVariableTwoRowsReadIsAskedForOnce) {
  // Gives the two origins different ports, so a value that landed in the wrong group would show.
  // The site origin is left unset on purpose: it is asked for and passes without a refusal.
  FakeEnvironment env;
  env.values = {{"MAREVO_TEST_SERVICE_ORIGIN", "https://127.0.0.1:8443"},
                {"MAREVO_TEST_UPDATE_KEY", kKey},
                {"MAREVO_TEST_CLOUD_ORIGIN", "https://127.0.0.1:9443"},
                {"MAREVO_TEST_CLOUD_SNAPSHOT_KEY", kKey},
                {"MAREVO_TEST_CA_FILE", "/tmp/ca.pem"}};
  // An empty list clears the build value of every row that is not Text, so each group has to turn
  // to the environment.
  const app::SettingsChoice choice = app::choose_settings(rows_built_with({}), env.lookup());
  EXPECT_TRUE(choice.refusals.empty());
  const app::Settings& s = choice.settings;
  EXPECT_EQ(s.service_origin, "https://127.0.0.1:8443");
  EXPECT_EQ(s.update_origin, "https://127.0.0.1:8443");
  EXPECT_EQ(s.cloud_origin, "https://127.0.0.1:9443");
  EXPECT_EQ(s.ca_file, "/tmp/ca.pem");
  EXPECT_EQ(s.update_ca_file, "/tmp/ca.pem");
  // Six lookups serve eight fields, because the service origin and the CA file each fill two. By
  // the updater's turn its key is the one name still unread, so it comes last. The outer
  // parentheses keep the macro from splitting the list at its commas.
  EXPECT_EQ(env.asked, (std::vector<std::string>{"MAREVO_TEST_SERVICE_ORIGIN", "MAREVO_TEST_SITE_ORIGIN",
                                                 "MAREVO_TEST_CLOUD_ORIGIN", "MAREVO_TEST_CLOUD_SNAPSHOT_KEY",
                                                 "MAREVO_TEST_CA_FILE", "MAREVO_TEST_UPDATE_KEY"}));
}

// The pages never see the cloud or the updater: their values are neither
// page settings nor places the pages may connect to.
TEST(Settings, TheCloudStaysOutOfThePages) {
  // The three positional values are the version, service origin and site origin. Both origins are
  // empty, so anything found in the connection list below would have come from the cloud or the
  // updater.
  app::Settings s{"1.2.3", "", ""};
  s.cloud_origin = "https://127.0.0.1:8443";
  s.cloud_snapshot_key = kKey;
  s.ca_file = "/tmp/ca.pem";
  s.update_origin = "https://127.0.0.1:9443";
  s.update_key = kKey;
  s.update_ca_file = "/tmp/update-ca.pem";
  // Each value set above carries a fragment to search for: a port of its own for each origin,
  // "ca.pem" for both paths and "AAEC" for both keys. The search finds a value even where it is
  // embedded in a longer one.
  for (const shell::PageSetting& shown : app::page_settings(s)) {
    EXPECT_EQ(shown.value.find("8443"), std::string::npos) << shown.name;
    EXPECT_EQ(shown.value.find("9443"), std::string::npos) << shown.name;
    EXPECT_EQ(shown.value.find("ca.pem"), std::string::npos) << shown.name;
    EXPECT_EQ(shown.value.find("AAEC"), std::string::npos) << shown.name;
  }
  EXPECT_TRUE(app::connect_origins(s).empty());
}

TEST(Settings, WhatThePagesAndThePolicyGet) {
  const app::Settings s{"1.2.3", "", "https://site.example"};
  const std::vector<shell::PageSetting> shown = app::page_settings(s);
  // Fatal, because the loop below indexes the three expected pairs by the size of `shown`.
  ASSERT_EQ(shown.size(), 3u);
  // The order is checked along with the names. An empty service origin is still passed to the
  // pages as an empty setting, whereas the connection list below leaves it out.
  const std::pair<std::string, std::string> expected[] = {
      {"version", "1.2.3"}, {"serviceOrigin", ""}, {"siteOrigin", "https://site.example"}};
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].name, expected[i].first);
    EXPECT_EQ(shown[i].value, expected[i].second);
  }
  EXPECT_EQ(app::connect_origins(s), std::vector<std::string>{"https://site.example"});
  // With both origins present the service comes before the site, and the comparison depends on
  // that order.
  EXPECT_EQ(app::connect_origins({"1.2.3", "https://api.example", "https://site.example"}),
            (std::vector<std::string>{"https://api.example", "https://site.example"}));
  EXPECT_TRUE(app::connect_origins({"1.2.3", "", ""}).empty());
}

// The version is the CMake project's; the front end's package says the same.
TEST(Settings, TheVersionIsTheProjectsAndThePackagesToo) {
  // Guards the comparison at the end: without it, an empty version in both places would count as
  // agreement.
  ASSERT_STRNE(MAREVO_VERSION, "");
  std::string error;
  const std::optional<base::Json> package =
      base::parse_strict_json(test_support::read_bytes(test_support::source_path("package.json")), &error);
  // Stops here with the parser's message if package.json cannot be parsed, since the lines below
  // dereference the optional.
  ASSERT_TRUE(package.has_value()) << error;
  ASSERT_TRUE(package->contains("version"));
  EXPECT_EQ(package->at("version"), MAREVO_VERSION);
}

}  // namespace
