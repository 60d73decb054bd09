// SHA-256 against published vectors, whole and in pieces.
#include "base/sha256.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/hex.hpp"

namespace {

TEST(Sha256, KnownAnswers) {
  struct Case {
    std::string text;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // Two blocks: the padding spills over.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base::sha256_hex(c.text), c.digest) << c.text;
    EXPECT_EQ(base::hex_lower_32(base::sha256(base::as_bytes(c.text))), c.digest) << c.text;
  }
}

// Pieces of every size, block edges included, give the digest of the
// whole; a finished stream starts again empty.
TEST(Sha256, AStreamOfPiecesIsTheDigestOfTheWhole) {
  const std::string million(1'000'000, 'a');
  const char* million_digest = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";
  EXPECT_EQ(base::sha256_hex(million), million_digest);
  for (std::size_t piece : {1u, 55u, 56u, 63u, 64u, 65u, 16384u, 1'000'000u}) {
    SCOPED_TRACE(piece);
    base::Sha256Stream stream;
    for (std::size_t at = 0; at < million.size(); at += piece)
      stream.update(base::as_bytes(std::string_view(million).substr(at, piece)));
    EXPECT_EQ(base::hex_lower_32(stream.finish()), million_digest);
    stream.update(base::as_bytes(std::string_view("abc")));
    EXPECT_EQ(base::hex_lower_32(stream.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  }
}

}  // namespace
