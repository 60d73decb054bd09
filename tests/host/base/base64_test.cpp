#include "base/base64.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(Base64, EncodesTheStandardAlphabetWithPadding) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\xfd\x00\x3e", 5), "//79AD4="},
      {std::string("\xfb\xef\xbe", 3), "++++"},
  };
  for (const auto& [bytes, text] : rows) {
    EXPECT_EQ(base::base64_encode(bytes), text) << text;
    EXPECT_EQ(base::base64_decode(text), std::optional<std::string>(bytes)) << text;
  }
}

TEST(Base64, RoundTripsEveryByteAtEveryLength) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i * 37 + 1));
  for (std::size_t length = 0; length <= bytes.size(); length += 1) {
    const std::string part = bytes.substr(0, length);
    const std::string text = base::base64_encode(part);
    ASSERT_EQ(base::base64_decode(text), std::optional<std::string>(part)) << length;
    ASSERT_EQ(base::base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(part.data()), part.size())), text);
  }
}

TEST(Base64, DecodesOnlyCanonicalText) {
  const std::pair<const char*, std::string> refused[] = {
      {"a missing pad", "Zm8"},
      {"both pads missing", "Zg"},
      {"one pad of two", "Zg="},
      {"a pad too many", "Zm8=="},
      {"a whole group of padding", "Zm9v===="},
      {"a pad inside", "Zg==Zg=="},
      {"unused bits set", "Zh=="},
      {"unused bits set before one pad", "Zm9="},
      {"the URL-safe alphabet", "-_-_"},
      {"a space", "Zm9v Zm9v"},
      {"a line break", "Zm9v\nZm9v"},
      {"a stray character", "Zm9v*"},
      {"a NUL", std::string("Zm9v\0", 5)},
      {"padding only", "===="},
  };
  for (const auto& [what, text] : refused) EXPECT_EQ(base::base64_decode(text), std::nullopt) << what;
}

}  // namespace
