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
};

TEST(HostTexts, EveryKeyHasATextInEveryLanguage) {
  for (const char* key : kKeys)
    for (std::uint8_t language = 0; language < 6; ++language)
      EXPECT_FALSE(desktop::ui_text(language, key).empty()) << key << " in " << int(language);
}

TEST(HostTexts, TextsAreTheTablesOwn) {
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
      {5, "autostart", "Iniciar con Windows"},
      {2, "wallpaper", "全螢幕生態巨缸"},
      {255, "quit", "Quit Marevo"},  // out of range reads as English
  };
  for (const Case& c : cases) EXPECT_EQ(desktop::ui_text(c.language, c.key), c.text) << c.key;
}

TEST(HostTexts, AKeyOutsideTheTableHasNoText) {
  for (const char* key : {"Quit", "quit ", "", "QUIT", "fish-count", "tray"})
    for (std::uint8_t language = 0; language < 6; ++language) EXPECT_EQ(desktop::ui_text(language, key), "") << key;
}

}  // namespace
