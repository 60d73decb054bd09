#include "desktop/language.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "app/setup.hpp"
#include "economy/brush_vault/ink_rules.hpp"
#include "economy/closed_vault/closed_vault.hpp"
#include "support/environment_guard.hpp"
#include "support/tank_fixture.hpp"

namespace {

using base::Json;

constexpr std::uint8_t kNone = desktop::kFollowSystemLanguage;

// The locale variables, unset for one test and put back after.
class LocaleEnvironment : public test_support::EnvironmentGuard {
 public:
  LocaleEnvironment() : EnvironmentGuard({"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {}
};

class Language : public ::testing::Test, public test_support::TankHarness {
 protected:
  Language() { desktop::register_language_commands(registry); }

  void write_language_file(const std::string& text) {
    std::filesystem::create_directories(data_folder());
    std::ofstream(data_folder() / "language.json", std::ios::binary) << text;
  }
  std::uint8_t stored() { return *state().language.lock(); }

  LocaleEnvironment env;
};

TEST(LanguageCodes, ParseExactlyTheSixCodes) {
  const std::pair<const char*, std::uint8_t> cases[] = {
      {"en", 0},     {"zh-CN", 1},  {"zh-TW", 2},     {"ja", 3},     {"ko", 4},   {"es", 5},      {"zh-tw", kNone},
      {"EN", kNone}, {"zh", kNone}, {"zh_CN", kNone}, {"fr", kNone}, {"", kNone}, {"en ", kNone}, {"es-MX", kNone},
  };
  for (const auto& [text, index] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(desktop::parse_language_code(text), index);
  }
  for (std::uint8_t i = 0; i < 6; ++i) EXPECT_EQ(desktop::parse_language_code(desktop::language_code(i)), i);
  EXPECT_EQ(desktop::language_code(kNone), "en");
}

TEST(LanguageCodes, LocaleNamesFollowTheWindowsTable) {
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
  const std::pair<const char*, std::uint8_t> cases[] = {
      {R"("zh-TW")", 2},  {" \"ko\"\n", 4},        {R"("es")", 5},       {"null", kNone},
      {R"("fr")", kNone}, {R"("zh-tw")", kNone},   {R"(["ja"])", kNone}, {R"({"code":"ja"})", kNone},
      {"3", kNone},       {R"("ja" "ko")", kNone}, {R"("ja)", kNone},    {"", kNone},
  };
  for (const auto& [text, index] : cases) {
    SCOPED_TRACE(text);
    *state().language.lock() = 0;
    write_language_file(text);
    desktop::load_language_pref(*app);
    EXPECT_EQ(stored(), index);
  }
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
  env.set("LANG", "es_AR.UTF-8");
  EXPECT_EQ(call("get_language").value(), Json::array({"es", false}));
  EXPECT_EQ(desktop::ui_language(state()), 5);
}

TEST_F(Language, SetUpReadsTheStoredChoice) {
  // Set-up reaches the vault too; one without a folder is enough here.
  auto states = std::make_shared<shell::ManagedStates>();
  desktop::State& desk = states->manage(std::make_unique<desktop::State>());
  states->manage<platform::Monitors>(platform::sim::make_default_monitors());
  states->manage(closed_vault::make_closed_vault(std::nullopt, brush_vault::catalog_ink_id));
  test_support::manage_silent_key_counting(*states);
  test_support::TestApp started(shell::CommandHandler{}, test_support::test_context(), states);

  env.set("LANG", "ko_KR.UTF-8");
  write_language_file(R"("zh-CN")");
  ASSERT_TRUE(app::setup_app(started).ok());
  EXPECT_EQ(desktop::language_answer(desk), Json::array({"zh-CN", true}));
}

}  // namespace
