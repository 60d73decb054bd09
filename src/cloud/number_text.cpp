/*
 * Writes a double as text by taking its digits from std::to_chars and placing the decimal point
 * itself. The sign and zero are settled first, then the digits are parted from the exponent, and
 * the point's position picks one of four layouts.
 */
#include "cloud/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace cloud {

std::optional<std::string> ecmascript_number_text(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  if (value == 0) return std::string("0");  // -0 too
  std::string out;
  if (value < 0) {
    out.push_back('-');
    value = -value;
  }
  // The shortest round-trip digits, as "d.ddde±x" (or "de±x").
  char buffer[64];
  // Without a precision argument to_chars gives the fewest digits that read back as the same
  // value.
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (written.ec != std::errc()) return std::nullopt;
  const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
  const std::size_t e = text.find('e');
  if (e == std::string_view::npos) return std::nullopt;
  std::string digits;
  for (char c : text.substr(0, e))
    if (c != '.') digits.push_back(c);
  int exponent = 0;
  std::string_view exponent_text = text.substr(e + 1);
  // std::from_chars takes a minus sign but refuses a plus.
  if (!exponent_text.empty() && exponent_text.front() == '+') exponent_text.remove_prefix(1);
  if (std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent).ec != std::errc())
    return std::nullopt;

  // In the standard's terms: value = digits × 10^(n − k), k digits.
  const int k = static_cast<int>(digits.size());
  const int n = exponent + 1;
  // Whole numbers: 1e20 has digits "1", k = 1 and n = 21, so 20 zeros follow.
  if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    // The point falls inside the digits: 123.456 gives "123456" and n = 3, so "123", the point,
    // then "456".
    out.append(digits, 0, static_cast<std::size_t>(n));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    out += "0.";
    // For 0.000001 the exponent is -6 and n is -5, so five zeros stand before the "1".
    out.append(static_cast<std::size_t>(-n), '0');
    out += digits;
  } else {
    out.push_back(digits[0]);
    if (k > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.push_back('e');
    // The exponent is written anew because to_chars pads it to two digits: "1e-07" becomes "1e-7".
    out.push_back(n - 1 < 0 ? '-' : '+');
    out += std::to_string(std::abs(n - 1));
  }
  return out;
}

}  // namespace cloud
