#include "base/base64.hpp"

#include <gtest/gtest.h>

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
  for (const auto& [bytes, text] : rows) EXPECT_EQ(base::base64_encode(bytes), text) << text;
}

}  // namespace
