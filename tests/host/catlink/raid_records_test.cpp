/*
 * Exercises the two records kept in the sync folder: the cat profile, which is read and judged by
 * age and shape, and the away record, which is written when a cat is sent off or called back. Most
 * tests go through the registered commands, so argument checks, window checks and file work are
 * covered together; a few call the catlink functions directly to pass a fixed time or a path. A
 * fixture points APPDATA into a scratch folder before a command runs, so nothing touches the real
 * user's files. Refusals are checked both by their wording and by the folder not having been
 * created.
 */
#include "catlink/raid_records.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "catlink/catlink_commands.hpp"
#include "commands/args.hpp"
#include "platform/clock.hpp"
#include "support/dispatch_call.hpp"
#include "support/environment_guard.hpp"
#include "support/files.hpp"
#include "support/scratch_folder.hpp"
#include "support/test_app.hpp"

namespace {

namespace fs = std::filesystem;
using base::Json;

// A fixed time for the functions that take one. Tests of the commands use the real clock instead,
// since a command's arguments carry no time.
constexpr std::uint64_t kNow = 1'800'000'000'000;

// Keys come out in the order the object holds them. The expected lists below are not alphabetical,
// so comparing them also checks that Json keeps insertion order.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// Builds strings of multi-byte characters, which the std::string(count, char) constructor cannot
// do. The count is in characters, not bytes.
std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Directory order is unspecified, so a comparison with a list is dependable only when one name at
// most is expected.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

// Each test gets its own folder, environment, registry and app. The members are built in
// declaration order before the constructor's body runs, so the scratch path is ready when APPDATA
// is set.
class RaidRecords : public ::testing::Test {
 protected:
  // Only the variable is set here; the "roaming" folder itself is not made. Tests rely on that
  // when they check that the first write creates it or that a refusal leaves it absent.
  RaidRecords() {
    env_.set("APPDATA", (home_ / "roaming").c_str());
    catlink::register_catlink_commands(registry_);
    app_ = std::make_unique<test_support::TestApp>();
  }
  // The app is let go while the registry, scratch folder and changed environment still exist.
  ~RaidRecords() override { app_.reset(); }

  // Sends a command the way a window would, with the calling window's label as the last argument.
  // The default "studio" is one of the two labels the raid commands accept.
  test_support::ReplyCapture call(const std::string& command, Json args, const std::string& window = "studio") {
    return test_support::dispatch_call(registry_, *app_, command, std::move(args), window);
  }
  // Spelled out by hand rather than asked of catlink, so a change in where the records go makes
  // these tests fail.
  fs::path sync() const { return home_ / "roaming" / "Brambel" / "sync"; }
  // Overwrites the earlier profile, so one test can feed many texts in turn.
  void write_profile(const std::string& text) {
    fs::create_directories(sync());
    test_support::write_bytes(sync() / catlink::kCatProfileFile, text);
  }
  // Parsing is told not to throw: a damaged file gives a discarded value, which then fails the
  // expectations of the test instead of ending it with an exception.
  Json written_away() const {
    return Json::parse(test_support::read_bytes(sync() / catlink::kCatAwayFile), nullptr, false);
  }
  // A complete, acceptable set of arguments. Tests remove or replace one member, so a refusal can
  // come only from that member.
  static Json set_args() { return {{"raidId", "r-7"}, {"targetName", "Mo"}, {"startedAt", 1000}, {"endsAt", 61000}}; }

  test_support::EnvironmentGuard env_;
  test_support::ScratchFolder scratch_{"marevo-raid-records"};
  // Refers to the path held by scratch_, so it has to be declared after it.
  const fs::path& home_ = scratch_.path();
  commands::CommandRegistry registry_;
  std::unique_ptr<test_support::TestApp> app_;
};

// Each refused case breaks one rule and keeps the others, so a failure points to the rule that was
// lost.
TEST_F(RaidRecords, AProfileIsTheCatsOnlyWhileItIsFreshAndWhole) {
  // Defaults give a valid process and version; a case overrides only what it is about.
  const auto profile = [](std::uint64_t ts, int pid = 7, int v = 1) {
    return Json{{"v", v}, {"ts", ts}, {"pid", pid}, {"name", "Tofu"}, {"skinId", "ginger"}, {"accessories", {"bell"}}}
        .dump();
  };
  struct Case {
    const char* what;
    std::string text;
    bool answered;
  };
  // The accepted age runs from 0 to 5000 ms, both ends included: kNow - 5000 is answered and kNow
  // - 5001 is not. A time even 1 ms ahead is refused; with unsigned times, a plain now - ts would
  // wrap to a huge age there. The oversized case is well-formed JSON whose name alone is 66560
  // bytes, so only its size can refuse it.
  const Case cases[] = {
      {"5000 ms old", profile(kNow - 5000), true},
      {"just written", profile(kNow), true},
      {"5001 ms old", profile(kNow - 5001), false},
      {"1 ms ahead", profile(kNow + 1), false},
      {"pid 0", profile(kNow, 0), false},
      {"version 2", profile(kNow, 7, 2), false},
      {"unparsable", profile(kNow).substr(0, 30), false},
      {"trailing data", profile(kNow) + "{}", false},
      {"name missing", R"({"v":1,"ts":)" + std::to_string(kNow) + R"(,"pid":7,"skinId":"ginger"})", false},
      {"accessory not a string", R"([1,)" + std::to_string(kNow) + R"(,7,"Tofu","ginger",[3]])", false},
      {"over 64 KiB",
       Json{{"v", 1}, {"ts", kNow}, {"pid", 7}, {"name", std::string(65 * 1024, 'a')}, {"skinId", "g"}}.dump(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_profile(c.text);
    EXPECT_EQ(catlink::live_cat_profile(sync(), kNow).has_value(), c.answered);
  }

  // What stands at the path can also be no file at all: nothing, then a directory, then a pipe.
  // Each is removed before the next is made, since the name must be free.
  fs::remove(sync() / catlink::kCatProfileFile);
  EXPECT_FALSE(catlink::live_cat_profile(sync(), kNow));
  fs::create_directory(sync() / catlink::kCatProfileFile);
  EXPECT_FALSE(catlink::live_cat_profile(sync(), kNow));
  fs::remove(sync() / catlink::kCatProfileFile);
  // Opening a pipe for reading normally blocks until somebody opens it for writing, and nobody
  // does here. A reader that lost this guard would hang the test rather than fail an expectation.
  ASSERT_EQ(::mkfifo((sync() / catlink::kCatProfileFile).c_str(), 0600), 0);
  EXPECT_FALSE(catlink::live_cat_profile(sync(), kNow));  // and never waits for a writer
}

TEST_F(RaidRecords, TheProfileReadsBothFormsAndAnswersItsKeysInOrder) {
  // Ten milliseconds old, well inside the accepted age, so only the reading of the fields is under
  // test.
  const catlink::CatProfileSnapshot expected{
      .v = 1, .ts = kNow - 10, .pid = 7, .name = "Tofu", .skin_id = "ginger", .accessories = {"bell", "scarf"}};
  const std::string ts = std::to_string(kNow - 10);
  // The object has its keys in another order and carries an unknown "mood", so members must be
  // found by name and extras ignored.
  write_profile(R"({"accessories":["bell","scarf"],"skinId":"ginger","name":"Tofu","pid":7,"ts":)" + ts +
                R"(,"v":1,"mood":"sleepy"})");
  EXPECT_EQ(catlink::live_cat_profile(sync(), kNow), expected);
  // The array form has no names: position decides, in the order v, ts, pid, name, skinId,
  // accessories.
  write_profile(R"([1,)" + ts + R"(,7,"Tofu","ginger",["bell","scarf"]])");
  EXPECT_EQ(catlink::live_cat_profile(sync(), kNow), expected);

  // Accessories are the one member that may be absent. Left off the array's end, or null in an
  // object, they read as an empty list rather than making the profile invalid.
  write_profile(R"([1,)" + ts + R"(,7,"Tofu","ginger"])");
  EXPECT_EQ(catlink::live_cat_profile(sync(), kNow)->accessories, std::vector<std::string>{});
  write_profile(R"({"v":1,"ts":)" + ts + R"(,"pid":7,"name":"Tofu","skinId":"ginger","accessories":null})");
  EXPECT_EQ(catlink::live_cat_profile(sync(), kNow)->accessories, std::vector<std::string>{});

  const Json reply = catlink::cat_profile_json(expected);
  // The pages receive the keys in this fixed order, whatever order the file had.
  EXPECT_EQ(keys_of(reply), (std::vector<std::string>{"v", "ts", "pid", "name", "skinId", "accessories"}));
  EXPECT_EQ(reply["accessories"], Json({"bell", "scarf"}));
}

TEST_F(RaidRecords, TheProfileCommandAnswersTheLiveCatOrNull) {
  // No profile has been written yet. That is a normal answer of null, not an error.
  EXPECT_TRUE(call("raid_cat_profile", Json::object()).value().is_null());
  // The command reads the real clock, so the profile is stamped with the present time; it stays
  // valid for 5000 ms, ample for the calls that follow.
  write_profile(
      Json{{"v", 1}, {"ts", platform::unix_time_ms()}, {"pid", 7}, {"name", "Tofu"}, {"skinId", "ginger"}}.dump());
  // Both permitted windows get the same answer.
  for (const char* window : {"studio", "main"}) {
    const Json reply = call("raid_cat_profile", Json::object(), window).value();
    EXPECT_EQ(reply["name"], "Tofu");
    // The file had no accessories, yet the reply still holds the key with an empty array, so a
    // page need not test for it.
    EXPECT_EQ(reply["accessories"], Json::array());
  }
  write_profile("{");
  EXPECT_TRUE(call("raid_cat_profile", Json::object()).value().is_null());
  // With all three variables gone no sync folder can be worked out. Reading still answers null,
  // while the writing commands report an error in the same situation.
  env_.unset("APPDATA");
  env_.unset("XDG_CONFIG_HOME");
  env_.unset("HOME");
  EXPECT_TRUE(call("raid_cat_profile", Json::object()).value().is_null());
}

// The exact text is compared for the set command. Clearing stamps the current time, so its record
// is compared member by member.
TEST_F(RaidRecords, SettingAndClearingWriteTheAwayRecord) {
  // The folder is made on the first write.
  ASSERT_FALSE(fs::exists(home_ / "roaming"));
  auto set = call("raid_set_cat_away", set_args(), "main");
  ASSERT_TRUE(set.ok()) << set.error();
  EXPECT_TRUE(set.value().is_null());
  // Comparing raw bytes fixes the key order and the lack of spaces as well as the values. The
  // command adds "v" and "active", which the caller does not send.
  EXPECT_EQ(test_support::read_bytes(sync() / catlink::kCatAwayFile),
            R"({"v":1,"active":true,"raidId":"r-7","targetName":"Mo","startedAt":1000,"endsAt":61000})");

  struct Case {
    const char* what;
    Json args;
    std::vector<std::string> keys;
  };
  const std::vector<std::string> six = {"v", "active", "raidId", "targetName", "startedAt", "endsAt"};
  std::vector<std::string> seven = six;
  seven.push_back("lastReport");
  // A null report counts as none, so "lastReport" is left out rather than written as null. With a
  // real report it becomes the seventh and last key.
  const Case cases[] = {
      {"no report", Json::object(), six},
      {"null report", {{"report", nullptr}}, six},
      {"a report", {{"report", "won 3 fish"}}, seven},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Readings of the clock on both sides of the call bound the time the command may have stamped.
    const std::uint64_t before = platform::unix_time_ms();
    auto cleared = call("raid_clear_cat_away", c.args);
    const std::uint64_t after = platform::unix_time_ms();
    ASSERT_TRUE(cleared.ok()) << cleared.error();
    const Json away = written_away();
    EXPECT_EQ(keys_of(away), c.keys);
    EXPECT_EQ(away["active"], false);
    EXPECT_EQ(away["raidId"], "");
    EXPECT_EQ(away["targetName"], "");
    // Coming home is written as a window of no length: start and end are the same moment, and the
    // names are empty strings rather than missing.
    EXPECT_EQ(away["startedAt"], away["endsAt"]);
    EXPECT_GE(away["startedAt"].get<std::uint64_t>(), before);
    EXPECT_LE(away["startedAt"].get<std::uint64_t>(), after);
    // The null case holds a "report" key too, so the type is checked as well as its presence.
    if (c.args.contains("report") && c.args["report"].is_string()) {
      EXPECT_EQ(away["lastReport"], c.args["report"]);
    }
  }
  // Nothing beside the record: no temporary file of a guessable name stays.
  EXPECT_EQ(names_in(sync()), std::vector<std::string>{catlink::kCatAwayFile});
}

// Covers the wrong window, a missing argument and a value of the wrong kind, and the order in
// which these are judged.
TEST_F(RaidRecords, RefusalsWriteNothing) {
  struct Case {
    const char* command;
    Json args;
    const char* window;
    std::string error;         // the whole answer, or
    const char* refused = "";  // the argument whose value is refused
  };
  // Removes a required argument; the next one keeps all arguments but makes a time negative, which
  // an unsigned field cannot hold.
  Json no_ends = set_args();
  no_ends.erase("endsAt");
  Json negative = set_args();
  negative["startedAt"] = -1;
  // The same incomplete arguments are sent from "studio" and from "check" and must give the same
  // answer. If the window were judged first, the second would say studio_or_main_only.
  const Case cases[] = {
      {"raid_cat_profile", Json::object(), "check", "studio_or_main_only"},
      {"raid_set_cat_away", set_args(), "check", "studio_or_main_only"},
      {"raid_clear_cat_away", Json::object(), "check", "studio_or_main_only"},
      {"raid_set_cat_away", no_ends, "studio", commands::missing_argument_error("raid_set_cat_away", "endsAt")},
      // The arguments are judged before the window.
      {"raid_set_cat_away", no_ends, "check", commands::missing_argument_error("raid_set_cat_away", "endsAt")},
      {"raid_set_cat_away", negative, "main", "", "startedAt"},
      {"raid_clear_cat_away", {{"report", 5}}, "main", "", "report"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " from " + c.window);
    auto reply = call(c.command, c.args, c.window);
    ASSERT_FALSE(reply.ok());
    // An empty `refused` means the complete error text is known. Otherwise only the beginning is
    // compared, because the reason after the argument's name is not fixed here.
    if (*c.refused) {
      EXPECT_TRUE(reply.error().starts_with(commands::invalid_argument_error(c.command, c.refused, "")))
          << reply.error();
    } else {
      EXPECT_EQ(reply.error(), c.error);
    }
  }
  // Checked once after all the cases, which is enough because nothing in the loop removes the
  // folder: one write by any refusal would still show.
  EXPECT_FALSE(fs::exists(home_ / "roaming"));
}

// Limits are tried at the last accepted value and the first refused one. The units differ: ids are
// counted in UTF-16 units and reports in bytes.
TEST_F(RaidRecords, TheRecordIsBoundedAsThePagesBoundIt) {
  // Starts from valid arguments each time, so exactly one value is at its limit.
  const auto with = [](const char* key, Json value) {
    Json args = set_args();
    args[key] = std::move(value);
    return args;
  };
  // 126 letters plus one fish of two units make 128 units. The case below adds one more "a": 129
  // units, though only 128 characters and 131 bytes, so a count by characters would wrongly let it
  // through.
  std::string emoji_id(126, 'a');
  emoji_id += "\xF0\x9F\x90\x9F";  // one character, two UTF-16 units
  struct Case {
    const char* what;
    const char* command;
    Json args;
    const char* refused;  // the argument refused, or "" when written
  };
  // The two-byte id is 256 bytes but 128 units and is accepted, which rules out a count by bytes.
  // The name of 64 characters takes 192 bytes for the same reason. The window starts at 1000, so
  // an end of 1000 is allowed and 999 is refused, with the blame on endsAt.
  const Case cases[] = {
      {"an id of 128", "raid_set_cat_away", with("raidId", std::string(128, 'i')), ""},
      {"an id of 128 two-byte characters", "raid_set_cat_away", with("raidId", repeated("\xC3\xA9", 128)), ""},
      {"an id of 129", "raid_set_cat_away", with("raidId", std::string(129, 'i')), "raidId"},
      {"an id of 129 UTF-16 units", "raid_set_cat_away", with("raidId", emoji_id + "a"), "raidId"},
      {"a name of 64 characters", "raid_set_cat_away", with("targetName", repeated("\xE7\x8C\xAB", 64)), ""},
      {"a name of 65", "raid_set_cat_away", with("targetName", std::string(65, 'n')), "targetName"},
      {"a window of no length", "raid_set_cat_away", with("endsAt", 1000), ""},
      {"a window ending before it starts", "raid_set_cat_away", with("endsAt", 999), "endsAt"},
      {"a report of 4096 bytes", "raid_clear_cat_away", {{"report", std::string(4096, 'r')}}, ""},
      {"a report of 4097", "raid_clear_cat_away", {{"report", std::string(4097, 'r')}}, "report"},
      {"a report of 30 MB", "raid_clear_cat_away", {{"report", std::string(30'000'000, 'r')}}, "report"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this an earlier accepted case would leave the folder behind, and the check that a
    // refusal writes nothing would fail.
    fs::remove_all(home_ / "roaming");
    auto reply = call(c.command, c.args);
    // An empty `refused` marks a case that has to be written; the loop then moves on before the
    // refusal checks.
    if (!*c.refused) {
      ASSERT_TRUE(reply.ok()) << reply.error();
      EXPECT_TRUE(fs::is_regular_file(sync() / catlink::kCatAwayFile));
      continue;
    }
    ASSERT_FALSE(reply.ok());
    EXPECT_TRUE(reply.error().starts_with(commands::invalid_argument_error(c.command, c.refused, "")))
        << reply.error().substr(0, 200);
    // The answer stays short even when the value is 30 million bytes, so a refused value is not
    // echoed back whole. The failure message above is cut to 200 characters for the same reason.
    EXPECT_LT(reply.error().size(), 300u);
    EXPECT_FALSE(fs::exists(home_ / "roaming"));
  }
}

// Writing has to tell the caller why it failed, in two situations: no folder can be named, or the
// folder cannot be made.
TEST_F(RaidRecords, AFolderThatCannotBeUsedAnswersWhy) {
  // The fallbacks are unset as well; otherwise the folder could still be derived from one of them.
  env_.unset("XDG_CONFIG_HOME");
  env_.unset("HOME");
  env_.unset("APPDATA");
  EXPECT_EQ(call("raid_set_cat_away", set_args()).error(), catlink::kAppdataMissing);
  // An empty APPDATA counts as unset, so it gives the same error and not a path relative to the
  // working directory.
  env_.set("APPDATA", "");
  EXPECT_EQ(call("raid_clear_cat_away", Json::object()).error(), catlink::kAppdataMissing);

  // The sync folder's name taken by a file: the system's own words.
  env_.set("APPDATA", (home_ / "roaming").c_str());
  // Only the parent is made, which leaves the name "sync" free for an ordinary file.
  fs::create_directories(sync().parent_path());
  test_support::write_bytes(sync(), "not a folder");
  const std::string error = call("raid_set_cat_away", set_args()).error();
  // Either text is accepted: the system reports EEXIST when a folder is to be made over the file,
  // and ENOTDIR when the file is used as part of a path.
  EXPECT_TRUE(error == std::strerror(ENOTDIR) || error == std::strerror(EEXIST)) << error;
  // The file in the way is neither replaced nor removed.
  EXPECT_EQ(test_support::read_bytes(sync()), "not a folder");
}

// The writer is called directly with a link already at the record's own name.
TEST_F(RaidRecords, TheAwayRecordIsNeverWrittenThroughALink) {
  fs::create_directories(sync());
  const fs::path elsewhere = home_ / "elsewhere.json";
  test_support::write_bytes(elsewhere, "keep");
  fs::create_symlink(elsewhere, sync() / catlink::kCatAwayFile);
  // A record with no report is enough here, since the refusal concerns the path and not the
  // content.
  EXPECT_FALSE(catlink::write_cat_away(sync() / catlink::kCatAwayFile, catlink::cat_back_home(kNow, std::nullopt)));
  EXPECT_EQ(test_support::read_bytes(elsewhere), "keep");
  // The link must survive as well. A plain rename over the name would spare the target but quietly
  // replace the link.
  EXPECT_TRUE(fs::is_symlink(sync() / catlink::kCatAwayFile));
}

// The user has to find the link to remove it, so the message gives its full path and says whether
// its target exists.
TEST_F(RaidRecords, ALinkInTheWayIsNamedInTheRefusal) {
  struct Case {
    const char* what;
    fs::path link;    // planted, leading to `target`
    fs::path target;  // missing unless made below
    bool target_made;
    std::string said;  // what the refusal says about `link`
  };
  const fs::path file = sync() / catlink::kCatAwayFile;
  // The link is either the record itself or the folder that holds it. A folder link leading
  // nowhere gets the short message, without the remark about the record.
  const Case cases[] = {
      {"the record a link to nothing", file, home_ / "gone.json", false,
       " is a symbolic link to a missing target; the record is never written through a link"},
      {"the record a link to a file", file, home_ / "there.json", true,
       " is a symbolic link; the record is never written through a link"},
      {"the sync folder a link to nothing", sync(), home_ / "gone-folder", false,
       " is a symbolic link to a missing target"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home_ / "roaming");
    // When the folder is to be the link, its own name must stay free, so only its parent is made.
    // The next line makes it as a real folder when the link is the record inside.
    fs::create_directories(sync().parent_path());
    if (c.link == file) fs::create_directories(sync());
    if (c.target_made) test_support::write_bytes(c.target, "keep");
    fs::create_symlink(c.target, c.link);
    const std::string error = call("raid_clear_cat_away", Json::object()).error();
    // The entire message is compared, path first.
    EXPECT_EQ(error, c.link.string() + c.said);
    EXPECT_TRUE(fs::is_symlink(c.link));
    // A target that existed keeps its content, and one that was missing must not have been created
    // through the link. symlink_status looks at the name itself without following it.
    if (c.target_made)
      EXPECT_EQ(test_support::read_bytes(c.target), "keep");
    else
      EXPECT_FALSE(fs::exists(fs::symlink_status(c.target)));
  }
}

}  // namespace
