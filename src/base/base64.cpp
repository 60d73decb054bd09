#include "base/base64.hpp"

#include <sodium.h>

#include <cstdint>

#include "base/sodium_ready.hpp"

namespace base {

std::string base64_encode(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text((bytes.size() + 2) / 3 * 4, '=');
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  char* out = text.data();
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3, out += 4) {
    const std::uint32_t n = std::uint32_t{in[i]} << 16 | std::uint32_t{in[i + 1]} << 8 | in[i + 2];
    out[0] = kAlphabet[n >> 18 & 63];
    out[1] = kAlphabet[n >> 12 & 63];
    out[2] = kAlphabet[n >> 6 & 63];
    out[3] = kAlphabet[n & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    const std::uint32_t n = std::uint32_t{in[i]} << 16 | (rest == 2 ? std::uint32_t{in[i + 1]} << 8 : 0);
    out[0] = kAlphabet[n >> 18 & 63];
    out[1] = kAlphabet[n >> 12 & 63];
    if (rest == 2) out[2] = kAlphabet[n >> 6 & 63];
  }
  return text;
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  return base64_encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<std::string> base64_decode(std::string_view text) {
  ensure_sodium();
  std::string out(text.size() / 4 * 3, '\0');
  std::size_t decoded = 0;
  const char* end = nullptr;
  // The decoder stops at the first character it cannot take and may still
  // report success: it must have consumed everything.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &decoded, &end, sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  if (end != text.data() + text.size()) return std::nullopt;
  out.resize(decoded);
  // Non-zero unused bits decode too; only the canonical text is accepted.
  if (base64_encode(out) != text) return std::nullopt;
  return out;
}

}  // namespace base
