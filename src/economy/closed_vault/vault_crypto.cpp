/*
 * Decodes a signature's Base64 text into a fixed array of 64 bytes.
 */
#include "economy/closed_vault/vault_crypto.hpp"

#include <algorithm>
#include <string>

#include "base/base64.hpp"

namespace closed_vault {

namespace {

constexpr std::size_t kSignatureBase64Chars = 88;

}  // namespace

std::optional<base::Bytes64> decode_signature_base64(std::string_view text) {
  if (text.size() != kSignatureBase64Chars) return std::nullopt;
  const std::optional<std::string> bytes = base::base64_decode(text);
  base::Bytes64 out{};
  // The length test alone is not enough: 88 characters with less padding decode to 65 or 66 bytes.
  if (!bytes || bytes->size() != out.size()) return std::nullopt;
  std::copy(bytes->begin(), bytes->end(), out.begin());
  return out;
}

}  // namespace closed_vault
