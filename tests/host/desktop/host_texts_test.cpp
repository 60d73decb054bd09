/*
 * Checks the table of interface texts through ui_text, which takes a language number and a key.
 * Numbers 0 to 5 run English, Simplified Chinese, Traditional Chinese, Japanese, Korean and
 * Spanish, and the tests index their own lists in that order. A language out of range falls back
 * to English, whereas an unknown key gives empty text.
 */
#include "desktop/host_texts.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// The keys the tray, its tooltip and the updater ask for.
constexpr const char* kKeys[] = {
    "mini",
    "large",
    "wallpaper",
    "sizes",
    "studio",
    "attach",
    "detach",
    "click",
    "lights",
    "day",
    "sunset",
    "night",
    "off",
    "autostart",
    "help",
    "fish_count",
    "update_check",
    "update_confirm",
    "update_install",
    "update_current",
    "update_failed",
    "update_unavailable",
    "updated",
    "onboarding",
    "quit",
    "cover",
    "uncover",
    "studio_title",
};

// A missing translation would come back empty, so this catches a key added for some languages
// only.
TEST(HostTexts, EveryKeyHasATextInEveryLanguage) {
  for (const char* key : kKeys)
    for (std::uint8_t language = 0; language < 6; ++language)
      EXPECT_FALSE(desktop::ui_text(language, key).empty()) << key << " in " << int(language);
}

TEST(HostTexts, TextsAreTheTablesOwn) {
  // Placeholders such as {n} and {version} are expected as they stand, since the lookup doesn't
  // fill them in.
  struct Case {
    std::uint8_t language;
    const char* key;
    const char* text;
  };
  const Case cases[] = {
      {0, "quit", "Quit Marevo"},
      {1, "quit", "退出 Marevo"},
      {2, "quit", "結束 Marevo"},
      {3, "quit", "Marevo を終了"},
      {4, "quit", "Marevo 종료"},
      {5, "quit", "Salir de Marevo"},
      {3, "fish_count", "魚 {n} 匹"},
      {5, "update_install", "¿Instalar {version} y reiniciar?"},
      {1, "studio_title", "Marevo · 水族工作台"},
      {0, "studio_title", "Marevo · Aquarium Studio"},
      {2, "wallpaper", "全螢幕生態巨缸"},
      {255, "quit", "Quit Marevo"},  // out of range reads as English
  };
  for (const Case& c : cases) EXPECT_EQ(desktop::ui_text(c.language, c.key), c.text) << c.key;
}

// The program starts when the user logs in (on Linux through the session's
// autostart folder), never "with Windows" or "at power-on".
TEST(HostTexts, LaunchAtLoginSaysAtLoginInEveryLanguage) {
  // Indexed by language number, so the order must follow the table's.
  const char* const at_login[] = {"at login", "登录时", "登入時", "ログイン時", "로그인 시", "al iniciar sesión"};
  for (std::uint8_t language = 0; language < 6; ++language) {
    const std::string text(desktop::ui_text(language, "autostart"));
    EXPECT_NE(text.find(at_login[language]), std::string::npos) << int(language) << ": " << text;
    for (const char* wrong : {"Windows", "开机", "開機"}) EXPECT_EQ(text.find(wrong), std::string::npos) << text;
  }
}

TEST(HostTexts, AKeyOutsideTheTableHasNoText) {
  // Near misses in case, blanks and punctuation show that a key has to match exactly.
  for (const char* key : {"Quit", "quit ", "", "QUIT", "fish-count", "tray"})
    for (std::uint8_t language = 0; language < 6; ++language) EXPECT_EQ(desktop::ui_text(language, key), "") << key;
}

}  // namespace
