/*
 * Checks how the interface language is parsed, guessed from the locale, stored and spread through
 * the program. The plain functions run against tables of inputs, while the commands run through a
 * test harness whose app records events, window titles and tray items. A choice lives in two
 * places, the index held under a lock in the state and the file `language.json`, so the tests
 * compare both with the command's answer. Locale variables are cleared first wherever the system
 * language matters, because they decide the answer when nothing is chosen.
 */
#include "desktop/language.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/error_reporter.hpp"
#include "app/setup.hpp"
#include "desktop/autostart.hpp"
#include "desktop/tray.hpp"
#include "economy/brush_vault/ink_rules.hpp"
#include "economy/closed_vault/closed_vault.hpp"
#include "platform/executable.hpp"
#include "support/environment_guard.hpp"
#include "support/files.hpp"
#include "support/quiet_updater.hpp"
#include "support/sim_desktop.hpp"
#include "support/tank_fixture.hpp"
#include "support/tray_fixture.hpp"

namespace {

using base::Json;

// The index for "no choice made". It is distinct from 0, which is a deliberate choice of English,
// although `language_code` turns both into "en".
constexpr std::uint8_t kNone = desktop::kFollowSystemLanguage;

// The locale variables, unset for one test and put back after.
class LocaleEnvironment : public test_support::EnvironmentGuard {
 public:
  // All four variables have to be cleared together: a value left in one of them by the machine
  // running the tests would win over those a test sets lower in the order.
  LocaleEnvironment() : EnvironmentGuard({"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {}
};

class Language : public ::testing::Test, public test_support::TankHarness {
 protected:
  Language() {
    // Messages sent to the reporter are collected in `reports` instead of being shown, so a test
    // can assert that a call succeeded without a side complaint.
    desktop::register_language_commands(registry,
                                        [this](shell::App&, std::string message) { reports.push_back(message); });
  }

  // The text goes to disk byte for byte, which lets a test store broken JSON. The folder is made
  // first because an output stream does not create missing directories.
  void write_language_file(const std::string& text) {
    std::filesystem::create_directories(data_folder());
    std::ofstream(data_folder() / "language.json", std::ios::binary) << text;
  }
  // The guard is a temporary that ends with the return expression, so the lock is free again
  // before the test runs its next command.
  std::uint8_t stored() { return *state().language.lock(); }

  LocaleEnvironment env;
  std::vector<std::string> reports;
};

TEST(LanguageCodes, ParseExactlyTheSixCodes) {
  // The match is exact in case, separator and length: "zh-TW" gives 2, while "zh-tw", "zh_CN" and
  // "en " with its trailing space all give `kNone`.
  const std::pair<const char*, std::uint8_t> cases[] = {
      {"en", 0},     {"zh-CN", 1},  {"zh-TW", 2},     {"ja", 3},     {"ko", 4},   {"es", 5},      {"zh-tw", kNone},
      {"EN", kNone}, {"zh", kNone}, {"zh_CN", kNone}, {"fr", kNone}, {"", kNone}, {"en ", kNone}, {"es-MX", kNone},
  };
  for (const auto& [text, index] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(desktop::parse_language_code(text), index);
  }
  // Index to code and back must be the identity for 0 to 5; these numbers are what the state
  // stores, so the two directions may not drift apart.
  for (std::uint8_t i = 0; i < 6; ++i) EXPECT_EQ(desktop::parse_language_code(desktop::language_code(i)), i);
  EXPECT_EQ(desktop::language_code(kNone), "en");
}

TEST(LanguageCodes, LocaleNamesFollowTheWindowsTable) {
  // Case, the separator, an encoding after the dot and a modifier after the at sign make no
  // difference, so "ZH_tw" gives "zh-TW" and "es_ES@euro" gives "es". Chinese splits by region or
  // script, with bare "zh" going to "zh-CN". The language part must match whole: "zhx_TW" falls
  // back to "en" despite its first two letters.
  const std::pair<const char*, const char*> cases[] = {
      {"zh_TW.UTF-8", "zh-TW"},
      {"zh_HK", "zh-TW"},
      {"zh_MO.UTF-8", "zh-TW"},
      {"zh-TW", "zh-TW"},
      {"zh_Hant_HK", "zh-TW"},
      {"zh_CN.UTF-8", "zh-CN"},
      {"zh_SG", "zh-CN"},
      {"zh", "zh-CN"},
      {"zh.GB18030", "zh-CN"},
      {"ZH_tw", "zh-TW"},
      {"ja_JP.UTF-8", "ja"},
      {"ja", "ja"},
      {"ko_KR.EUC-KR", "ko"},
      {"es_ES.UTF-8", "es"},
      {"es_MX", "es"},
      {"es_419", "es"},
      {"es_ES@euro", "es"},
      {"pt_PT.UTF-8", "en"},
      {"pt_BR", "en"},
      {"fr_FR", "en"},
      {"en_US.UTF-8", "en"},
      {"C", "en"},
      {"POSIX", "en"},
      {"C.UTF-8", "en"},
      {"", "en"},
      {"zhx_TW", "en"},
  };
  for (const auto& [locale, code] : cases) {
    SCOPED_TRACE(locale);
    EXPECT_EQ(desktop::language_code(desktop::locale_language(locale)), code);
  }
}

TEST(LanguageCodes, SystemLanguageTakesTheFirstVariableSet) {
  LocaleEnvironment env;
  struct Case {
    const char* language;
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    const char* code;
  };
  // The order is LANGUAGE, LC_ALL, LC_MESSAGES, LANG, and an empty value counts as not set.
  // LANGUAGE may be a colon-separated list whose first non-empty entry is taken: ":zh_HK" gives
  // "zh-TW" even though LANG says English.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, nullptr, "en"},
      {nullptr, nullptr, nullptr, "ja_JP.UTF-8", "ja"},
      {nullptr, nullptr, "ko_KR.UTF-8", "ja_JP.UTF-8", "ko"},
      {nullptr, "es_ES.UTF-8", "ko_KR.UTF-8", "ja_JP.UTF-8", "es"},
      {"zh_TW:zh:en", "es_ES.UTF-8", nullptr, "ja_JP.UTF-8", "zh-TW"},
      {":zh_HK", nullptr, nullptr, "en_US.UTF-8", "zh-TW"},
      {"", nullptr, nullptr, "zh_SG.UTF-8", "zh-CN"},
      {nullptr, "", "", "ko", "ko"},
  };
  // Each row writes all four variables, null ones included, so that nothing set by the row before
  // can decide the result.
  for (const Case& c : cases) {
    env.set("LANGUAGE", c.language);
    env.set("LC_ALL", c.lc_all);
    env.set("LC_MESSAGES", c.lc_messages);
    env.set("LANG", c.lang);
    EXPECT_EQ(desktop::language_code(desktop::system_ui_language()), c.code)
        << (c.language ? c.language : "-") << " " << (c.lang ? c.lang : "-");
  }
}

TEST_F(Language, TheStoredFileDecidesTheChoice) {
  // Only one JSON string holding an exact code counts, with white space around it allowed. A list,
  // an object, a number, a second value after the first, a missing quote and an empty file all
  // load as no choice rather than as an error.
  const std::pair<const char*, std::uint8_t> cases[] = {
      {R"("zh-TW")", 2},  {" \"ko\"\n", 4},        {R"("es")", 5},       {"null", kNone},
      {R"("fr")", kNone}, {R"("zh-tw")", kNone},   {R"(["ja"])", kNone}, {R"({"code":"ja"})", kNone},
      {"3", kNone},       {R"("ja" "ko")", kNone}, {R"("ja)", kNone},    {"", kNone},
  };
  for (const auto& [text, index] : cases) {
    SCOPED_TRACE(text);
    *state().language.lock() = 0;
    // The index was just put to 0, which no row expects, so a load that left the old value in
    // place would be noticed.
    write_language_file(text);
    desktop::load_language_pref(*app);
    EXPECT_EQ(stored(), index);
  }
  // A missing file also means no choice: the load must replace the 3 set here, not keep it.
  std::filesystem::remove(data_folder() / "language.json");
  *state().language.lock() = 3;
  desktop::load_language_pref(*app);
  EXPECT_EQ(stored(), kNone);
  EXPECT_EQ(desktop::language_file_path(*app).value(), data_folder() / "language.json");
}

TEST_F(Language, GetLanguageAnswersCodeAndWhetherItWasChosen) {
  env.set("LANG", "ja_JP.UTF-8");
  struct Case {
    std::uint8_t stored;
    Json answer;
  };
  // The second element tells a chosen language from a followed one. With `kNone` the code comes
  // from LANG and the flag is false; with 0 it is "en" and true, although both are valid answers
  // for an English user.
  const Case cases[] = {
      {kNone, Json::array({"ja", false})},
      {2, Json::array({"zh-TW", true})},
      {0, Json::array({"en", true})},
  };
  for (const Case& c : cases) {
    *state().language.lock() = c.stored;
    for (const char* window : {"main", "studio"}) {
      auto reply = call("get_language", Json::object(), window);
      ASSERT_TRUE(reply.ok()) << reply.error();
      EXPECT_EQ(reply.value(), c.answer);
      EXPECT_TRUE(reply.value().is_array());
    }
  }
  // Following the system means following it now, not at start.
  *state().language.lock() = kNone;
  // LANG changes with no reload in between, and the next call already answers "es", which is index
  // 5.
  env.set("LANG", "es_AR.UTF-8");
  EXPECT_EQ(call("get_language").value(), Json::array({"es", false}));
  EXPECT_EQ(desktop::ui_language(state()), 5);
}

TEST_F(Language, SetUpReadsTheStoredChoice) {
  // Set-up reaches the vault too; one without a folder is enough here.
  auto states = std::make_shared<shell::ManagedStates>();
  // This reference reaches into the managed state of the second app built below, not the harness's
  // own, and is how the result of set-up is read at the end.
  desktop::State& desk = states->manage(std::make_unique<desktop::State>());
  states->manage<platform::Monitors>(platform::sim::make_default_monitors());
  states->manage(closed_vault::make_closed_vault(std::nullopt, brush_vault::catalog_ink_id));
  test_support::manage_silent_key_counting(*states);
  test_support::manage_quiet_updater(*states);
  test_support::manage_sim_desktop(*states);
  test_support::TestApp started(shell::CommandHandler{}, test_support::test_context(), states);
  test_support::bind_sim_desktop(started);

  // The locale says Korean and the file Chinese, so the answer "zh-CN" with true can only come
  // from the file.
  env.set("LANG", "ko_KR.UTF-8");
  write_language_file(R"("zh-CN")");
  ASSERT_TRUE(app::setup_app(started).ok());
  EXPECT_EQ(desktop::language_answer(desk), Json::array({"zh-CN", true}));
}

// Both pages open and listening; the studio chooses.
class SetLanguage : public Language {
 protected:
  SetLanguage() {
    for (const char* window : {"main", "studio"}) {
      app->open(window);
      app->listen(window, "language-changed");
      app->listen(window, "tank-state-changed");
    }
  }

  // The studio is the default caller because the command refuses the tank window with
  // "studio_only".
  test_support::ReplyCapture choose(Json args, const std::string& window = "studio") {
    return call("set_language", std::move(args), window);
  }
  std::string file() { return test_support::read_bytes(data_folder() / "language.json"); }

  // (window, payload) of every `event` delivered so far.
  std::vector<std::pair<std::string, Json>> delivered(const std::string& event) {
    // Events reach the pages through posted work, so that work has to run before the deliveries
    // are read.
    app->run_posted();
    std::vector<std::pair<std::string, Json>> found;
    for (const auto& d : app->delivered())
      if (d.event == event) found.emplace_back(d.window, d.payload);
    return found;
  }
  // The comparison is between ordered lists, so it also fixes that the tank page is served before
  // the studio, once each.
  static std::vector<std::pair<std::string, Json>> to_both(const Json& payload) {
    return {{"main", payload}, {"studio", payload}};
  }
};

TEST_F(SetLanguage, AChoiceIsStoredWrittenAndAnnounced) {
  const auto revision = tank().revision;
  auto reply = choose({{"code", "ja"}});
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(reply.value(), Json::array({"ja", true}));
  EXPECT_EQ(file(), R"("ja")");
  EXPECT_EQ(stored(), 3);
  EXPECT_EQ(delivered("language-changed"), to_both(Json::array({"ja", true})));

  // The tank state goes out again, unchanged, for the tray's new texts.
  const auto states = delivered("tank-state-changed");
  ASSERT_EQ(states.size(), 2u);
  // Equal revisions show that this event repeats the record and does not stand for a change of the
  // tank.
  for (const auto& [window, payload] : states) EXPECT_EQ(payload["revision"], revision) << window;
  EXPECT_EQ(tank().revision, revision);
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(test_support::temporary_files(data_folder()).empty());

  // The next start reads the same choice.
  desktop::load_language_pref(*app);
  EXPECT_EQ(stored(), 3);
}

TEST_F(SetLanguage, TheStudioWindowTitleFollowsTheLanguage) {
  const struct {
    const char* code;
    const char* title;
  } cases[] = {
      {"en", "Marevo · Aquarium Studio"},
      {"es", "Marevo · Estudio del acuario"},
      {"zh-CN", "Marevo · 水族工作台"},
      {"ko", "Marevo · 아쿠아리움 작업실"},
  };
  // The window stays open throughout, so each choice has to retitle it in place, including the
  // step from one non-English title to another.
  for (const auto& c : cases) {
    ASSERT_TRUE(choose({{"code", c.code}}).ok()) << c.code;
    EXPECT_EQ(app->test_window("studio")->title, c.title) << c.code;
  }
  EXPECT_TRUE(reports.empty());
}

TEST_F(SetLanguage, NoCodeReturnsToTheSystemLanguage) {
  env.set("LANG", "es_ES.UTF-8");
  // An explicit null and a missing argument mean the same: follow the system.
  for (const Json& args : {Json{{"code", nullptr}}, Json::object()}) {
    SCOPED_TRACE(args.dump());
    *state().language.lock() = 3;
    // Each pass starts again from a stored "ja"; without this the second would begin with nothing
    // to undo.
    write_language_file(R"("ja")");
    auto reply = choose(args);
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_EQ(reply.value(), Json::array({"es", false}));
    // Dropping the choice writes "null" into the file instead of deleting it, and the loader reads
    // that back as no choice.
    EXPECT_EQ(file(), "null");
    EXPECT_EQ(stored(), kNone);
    // Deliveries add up over both passes, so only the last one belongs to this call.
    EXPECT_EQ(delivered("language-changed").back().second, Json::array({"es", false}));
  }
}

TEST_F(SetLanguage, ARefusedCallChangesNothing) {
  struct Case {
    Json args;
    const char* window;
    const char* error;  // nullptr: the shell's own refusal of the argument
  };
  // The last row is wrong twice, in its argument's type and in its window, and must be answered
  // with the complaint that names `code`. The argument is therefore decoded before the window is
  // checked.
  const Case cases[] = {
      {{{"code", "zh-tw"}}, "studio", "unsupported_language"},
      {{{"code", "fr"}}, "studio", "unsupported_language"},
      {{{"code", ""}}, "studio", "unsupported_language"},
      {{{"code", "ja"}}, "main", "studio_only"},
      {{{"code", nullptr}}, "main", "studio_only"},
      {{{"code", 3}}, "studio", nullptr},
      {{{"code", Json::array({"ja"})}}, "main", nullptr},
  };
  write_language_file(R"("ko")");
  *state().language.lock() = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.dump() + " from " + c.window);
    auto reply = choose(c.args, c.window);
    EXPECT_FALSE(reply.ok());
    if (c.error)
      EXPECT_EQ(reply.error(), c.error);
    else
      EXPECT_NE(reply.error().find("code"), std::string::npos) << reply.error();
  }
  EXPECT_EQ(file(), R"("ko")");
  EXPECT_EQ(stored(), 4);
  EXPECT_TRUE(delivered("language-changed").empty());
  EXPECT_TRUE(delivered("tank-state-changed").empty());
}

TEST_F(SetLanguage, AFailedWriteKeepsTheOldLanguage) {
  *state().language.lock() = 4;
  // A directory with the file's own name makes the save fail. The index must still be 4 afterwards
  // and no page may hear of a change, so memory and disk never disagree.
  std::filesystem::create_directories(data_folder() / "language.json");
  auto reply = choose({{"code", "ja"}});
  EXPECT_FALSE(reply.ok());
  EXPECT_FALSE(reply.error().empty());
  EXPECT_EQ(stored(), 4);
  EXPECT_TRUE(delivered("language-changed").empty());
  EXPECT_TRUE(std::filesystem::is_directory(data_folder() / "language.json"));
}

// The tray set-up makes, and the program's own reporter.
class SetLanguageWithTray : public test_support::TrayFixture {
 protected:
  SetLanguageWithTray() {
    desktop::register_language_commands(registry, app::emit_wallpaper_error);
    app->open("studio");
    app->listen("studio", "language-changed");
    app->listen("main", "language-changed");
  }
  // The window names are dropped here, so one change shows up as two equal payloads, one for each
  // listening page.
  std::vector<Json> language_events() {
    app->run_posted();
    std::vector<Json> found;
    for (const auto& d : app->delivered())
      if (d.event == "language-changed") found.push_back(d.payload);
    return found;
  }
};

TEST_F(SetLanguageWithTray, TheTraySpeaksTheNewLanguage) {
  ASSERT_EQ(item("quit").text, "Quit Marevo");
  auto reply = call("set_language", {{"code", "ja"}}, "studio");
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(item("quit").text, "Marevo を終了");
  EXPECT_EQ(item("studio").text, "アクアリウムスタジオを開く");
  EXPECT_EQ(item("day").text, "日光");
  EXPECT_EQ(tray().tooltip, "Marevo · ミニ水槽");

  test_support::EnvironmentGuard locale{"LANGUAGE", "LC_ALL", "LC_MESSAGES"};
  locale.set("LANG", "ko_KR.UTF-8");
  // Null drops the "ja" choice, and the menu is rebuilt from the Korean locale set just above.
  ASSERT_TRUE(call("set_language", {{"code", nullptr}}, "studio").ok());
  EXPECT_EQ(item("quit").text, "Marevo 종료");
  EXPECT_TRUE(errors_shown().empty());
}

TEST_F(SetLanguageWithTray, AMenuThatCannotBeReplacedIsReportedAndTheChoiceStands) {
  // Only the next `set_menu` fails. The language is already decided by then, so the command must
  // still succeed and hand the tray's failure to the reporter.
  tray().fail_next("set_menu", "the tray refused its menu");
  const auto revision = tank().revision;
  testing::internal::CaptureStderr();
  auto reply = call("set_language", {{"code", "ja"}}, "studio");
  // The capture is ended before the first assertion, because a failing ASSERT leaves the test at
  // once and would keep the error stream redirected.
  const std::string stderr_text = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(reply.value(), Json::array({"ja", true}));
  EXPECT_EQ(*state().language.lock(), 3);
  EXPECT_EQ(test_support::read_bytes(data_folder() / "language.json"), R"("ja")");
  EXPECT_EQ(language_events(), (std::vector<Json>{Json::array({"ja", true}), Json::array({"ja", true})}));
  EXPECT_EQ(errors_shown(), std::vector<Json>{Json("the tray refused its menu")});
  // The page gets the bare message, while the error stream carries it behind the program's name.
  EXPECT_NE(stderr_text.find("Marevo: the tray refused its menu"), std::string::npos) << stderr_text;
  const auto names = event_names();
  EXPECT_NE(std::find(names.begin(), names.end(), "tank-state-changed"), names.end());
  EXPECT_EQ(tank().revision, revision);

  // The next rebuild brings the tray along.
  ASSERT_TRUE(desktop::rebuild_tray_menu(*app).ok());
  EXPECT_EQ(item("quit").text, "Marevo を終了");
}

TEST_F(SetLanguageWithTray, OnboardingStopsAskingOnceTheTrayToggledAutostart) {
  desktop::register_autostart_commands(registry);
  test_support::EnvironmentGuard temp{"TEMP", "TMP", "TMPDIR"};
  // This override belongs to the process and not to the fixture, so it is cleared at the end of
  // the test or later tests would see the path.
  platform::set_executable_path_for_tests("/opt/Marevo/marevo");
  EXPECT_EQ(call("onboarding_autostart", Json::object(), "studio").value(), Json::array({true, false}));
  // Here `choose` picks a tray menu item; it is not the language helper of the other fixture.
  choose("autostart");
  EXPECT_TRUE(desktop::autostart_registered());
  EXPECT_EQ(call("onboarding_autostart", Json::object(), "studio").value(), Json::array({false, false}));
  platform::set_executable_path_for_tests(std::nullopt);
}

}  // namespace
