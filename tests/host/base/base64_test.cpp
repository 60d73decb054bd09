/*
 * Holds the Base64 encoder and the several forms of the decoder to one rule: a byte sequence has a
 * single accepted text. The expect_decoded helper sends a text through the run-time form, the
 * length form and the form that fills a caller's buffer, and wants the same outcome from them. The
 * table test feeds it hand-written texts, and the round-trip test feeds it the encoder's output.
 * The last test covers the fixed-size form and a buffer of the wrong size.
 */
#include "base/base64.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

// The decoder runs in constant expressions: a key of the build is checked
// before the program is made.
constexpr auto kFoobar = base::base64_decode_exact<6>("Zm9vYmFy");
static_assert(kFoobar && (*kFoobar)[0] == 'f' && (*kFoobar)[5] == 'r');
static_assert(!base::base64_decode_exact<32>("Zm9vYmFy"));
// The length is refused, not rounded down to whole groups: the last three characters lack their
// pad.
static_assert(!base::base64_length("Zm9vYmE"));

// What each way in gives for one text: the bytes and the length the
// constant-expression form finds, and the run-time form's.
void expect_decoded(std::string_view text, const std::optional<std::string>& bytes) {
  EXPECT_EQ(base::base64_decode(text), bytes);
  const std::optional<std::size_t> length = base::base64_length(text);
  // A fatal assertion leaves just this helper, and it must stand before the dereference of length
  // below; the caller's loop goes on with its next text.
  ASSERT_EQ(length.has_value(), bytes.has_value());
  // A refused text has no length to size a buffer with, so its check ends here.
  if (!bytes) return;
  EXPECT_EQ(*length, bytes->size());
  std::vector<std::uint8_t> out(*length);
  ASSERT_TRUE(base::base64_decode(text, out));
  EXPECT_EQ(std::string(out.begin(), out.end()), *bytes);
}

TEST(Base64, EachTextByTheOneRule) {
  struct Case {
    const char* what;
    std::string text;
    // Empty bytes and no bytes differ: the text "" decodes to an empty string, while "=" gives
    // nullopt.
    std::optional<std::string> bytes;  // none: refused
  };
  const Case cases[] = {
      // The encoder's own text, which is the only one read.
      {"nothing", "", ""},
      {"one byte", "Zg==", "f"},
      {"two bytes", "Zm8=", "fo"},
      {"three bytes", "Zm9v", "foo"},
      {"four bytes", "Zm9vYg==", "foob"},
      {"five bytes", "Zm9vYmE=", "fooba"},
      {"six bytes", "Zm9vYmFy", "foobar"},
      {"high bytes and a NUL", "//79AD4=", std::string("\xff\xfe\xfd\x00\x3e", 5)},
      {"the plus", "++++", "\xfb\xef\xbe"},
      // Anything else, whatever its length.
      {"a missing pad", "Zm8", std::nullopt},
      {"both pads missing", "Zg", std::nullopt},
      {"one pad of two", "Zg=", std::nullopt},
      {"a pad too many", "Zm8==", std::nullopt},
      {"a whole group of padding", "Zm9v====", std::nullopt},
      {"a pad inside", "Zg==Zg==", std::nullopt},
      {"a pad before the last character", "Zm=v", std::nullopt},
      {"unused bits set", "Zh==", std::nullopt},
      {"unused bits set before one pad", "Zm9=", std::nullopt},
      {"the URL-safe alphabet", "-_-_", std::nullopt},
      {"a space", "Zm9v Zm9v", std::nullopt},
      {"a line break", "Zm9v\nZm9v", std::nullopt},
      {"a stray character", "Zm9v*", std::nullopt},
      {"a NUL", std::string("Zm9v\0", 5), std::nullopt},
      {"a byte above ASCII", "Zm9\xc3", std::nullopt},
      {"padding only", "====", std::nullopt},
      {"a lone pad", "=", std::nullopt},
  };
  for (const Case& c : cases) {
    // The failures are reported from inside expect_decoded, so without this trace they would not
    // say which row they belong to.
    SCOPED_TRACE(c.what);
    expect_decoded(c.text, c.bytes);
    // Encoding the bytes again must give the very text read, which rules out a second accepted
    // spelling of the same bytes.
    if (c.bytes) {
      EXPECT_EQ(base::base64_encode(*c.bytes), c.text);
    }
  }
}

TEST(Base64, RoundTripsEveryByteAtEveryLength) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i * 37 + 1));
  // Lengths 0 to 256 pass through each remainder modulo 3, so texts with no pad, one pad and two
  // pads all occur.
  for (std::size_t length = 0; length <= bytes.size(); length += 1) {
    SCOPED_TRACE(length);
    const std::string part = bytes.substr(0, length);
    const std::string text = base::base64_encode(part);
    expect_decoded(text, part);
    // The encoder also takes a span of bytes; the cast views the same characters as unsigned, and
    // both ways in must write the same text.
    ASSERT_EQ(base::base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(part.data()), part.size())), text);
  }
}

TEST(Base64, TheExactFormWantsTheLengthItNames) {
  // 44 characters: a 32-byte key.
  const std::string key = base::base64_encode(std::string(32, '\x07'));
  ASSERT_EQ(key.size(), 44u);
  const auto decoded = base::base64_decode_exact<32>(key);
  ASSERT_TRUE(decoded);
  for (std::uint8_t b : *decoded) EXPECT_EQ(b, 7);
  EXPECT_FALSE(base::base64_decode_exact<31>(key));
  EXPECT_FALSE(base::base64_decode_exact<33>(key));
  EXPECT_FALSE(base::base64_decode_exact<32>(base::base64_encode(std::string(31, '\x07'))));
  // Dropping the last of the 44 characters removes the one pad that 32 bytes need.
  EXPECT_FALSE(base::base64_decode_exact<32>(key.substr(0, 43)));
  // A buffer of another length is left as it was.
  std::vector<std::uint8_t> out(31, 0xaa);
  // The key decodes to bytes of 7, so even a partial write before the refusal would show against
  // the 0xaa fill.
  EXPECT_FALSE(base::base64_decode(key, out));
  for (std::uint8_t b : out) EXPECT_EQ(b, 0xaa);
}

}  // namespace
