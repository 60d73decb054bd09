/*
 * Checks a strict Base64 decoder both in constants the compiler evaluates and in run-time tests.
 * The local decode helper joins the two calls in the order they need, length first and then
 * decoding into a buffer of that size, so a test compares one optional string. Accepted texts come
 * from the encoder or are spelled out. Refused ones also go through base::base64_decode, which
 * holds the two decoders to the same verdict.
 */
#include "base/base64_strict.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/base64.hpp"

namespace {

// The decoder runs in constant expressions: a key of the build is checked
// before the program is made.
constexpr auto kFoobar = base::strict_base64_decode_exact<6>("Zm9vYmFy");
static_assert(kFoobar && (*kFoobar)[0] == 'f' && (*kFoobar)[5] == 'r');
static_assert(!base::strict_base64_decode_exact<32>("Zm9vYmFy"));
// Seven characters do not make whole groups of four; the five bytes of "fooba" need the closing
// pad, "Zm9vYmE=".
static_assert(!base::strict_base64_length("Zm9vYmE"));

std::optional<std::string> decode(std::string_view text) {
  const std::optional<std::size_t> length = base::strict_base64_length(text);
  if (!length) return std::nullopt;
  std::vector<std::uint8_t> out(*length);
  if (!base::strict_base64_decode(text, out)) return std::nullopt;
  return std::string(out.begin(), out.end());
}

TEST(StrictBase64, DecodesWhatTheEncoderWritesAtEveryLength) {
  std::string bytes;
  // 37 is odd, so i * 37 + 1 modulo 256 takes 256 different values (1, 38, 75, ...) and the string
  // holds each byte value once.
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i * 37 + 1));
  for (std::size_t length = 0; length <= bytes.size(); ++length) {
    const std::string part = bytes.substr(0, length);
    ASSERT_EQ(decode(base::base64_encode(part)), std::optional<std::string>(part)) << length;
  }
  // The explicit 5 keeps the zero byte; built from the bare literal, the string would end after
  // three bytes.
  EXPECT_EQ(decode("//79AD4="), std::optional<std::string>(std::string("\xff\xfe\xfd\x00\x3e", 5)));
  // The bits of fb ef be split into 111110 four times, which is 62, the index of '+'.
  EXPECT_EQ(decode("++++"), std::optional<std::string>("\xfb\xef\xbe"));
}

TEST(StrictBase64, RefusesEveryTextButTheCanonicalOne) {
  const std::pair<const char*, std::string> refused[] = {
      {"a missing pad", "Zm8"},
      {"both pads missing", "Zg"},
      {"one pad of two", "Zg="},
      {"a pad too many", "Zm8=="},
      {"a whole group of padding", "Zm9v===="},
      {"a pad inside", "Zg==Zg=="},
      {"a pad before the last character", "Zm=v"},
      {"unused bits set", "Zh=="},
      {"unused bits set before one pad", "Zm9="},
      {"the URL-safe alphabet", "-_-_"},
      {"a space", "Zm9v Zm9v"},
      {"a line break", "Zm9v\nZm9v"},
      {"a stray character", "Zm9v*"},
      {"a NUL", std::string("Zm9v\0", 5)},
      {"a byte above ASCII", "Zm9\xc3"},
      {"padding only", "===="},
      {"a lone pad", "="},
  };
  for (const auto& [what, text] : refused) {
    // The length step already judges the content: "Zh==" has a valid size, but 'h' is 33 (100001)
    // and its low four bits belong to no byte.
    EXPECT_EQ(base::strict_base64_length(text), std::nullopt) << what;
    // The run-time decoder of the same module agrees on each.
    EXPECT_EQ(base::base64_decode(text), std::nullopt) << what;
  }
}

TEST(StrictBase64, TheExactFormWantsTheLengthItNames) {
  // 44 characters: a 32-byte key.
  const std::string key = base::base64_encode(std::string(32, '\x07'));
  ASSERT_EQ(key.size(), 44u);
  const auto decoded = base::strict_base64_decode_exact<32>(key);
  ASSERT_TRUE(decoded);
  for (std::uint8_t b : *decoded) EXPECT_EQ(b, 7);
  EXPECT_FALSE(base::strict_base64_decode_exact<31>(key));
  EXPECT_FALSE(base::strict_base64_decode_exact<33>(key));
  // 31 and 32 bytes both encode to 44 characters, with two pads and one, so the character count
  // alone cannot tell them apart.
  EXPECT_FALSE(base::strict_base64_decode_exact<32>(base::base64_encode(std::string(31, '\x07'))));
  EXPECT_FALSE(base::strict_base64_decode_exact<32>(key.substr(0, 43)));
}

}  // namespace
