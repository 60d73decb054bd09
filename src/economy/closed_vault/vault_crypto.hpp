#pragma once
// The server signature's text form in a bound vault's snapshot.
#include <optional>
#include <string_view>

#include "base/crypto_bytes.hpp"

namespace closed_vault {

// Exactly 88 characters of canonical standard Base64 that decode to 64
// bytes; anything else is none.
std::optional<base::Bytes64> decode_signature_base64(std::string_view text);

}  // namespace closed_vault
