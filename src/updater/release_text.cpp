/*
 * Turns time stamps and version numbers into values that can be compared, and bytes into a
 * hexadecimal digest. Both parsers cut their text into pieces and pass each to one strict number
 * reader, so a single bad piece leaves the whole text without a value. Parsed times and the
 * converted clock are both whole Unix seconds, so they compare directly.
 */
#include "updater/release_text.hpp"

#include <charconv>

#include "base/ascii_text.hpp"
#include "base/hex.hpp"
#include "base/sha256.hpp"
#include "updater/release.hpp"

namespace updater {
namespace {

// Plain decimal digits, all of them, within T.
template <class T>
std::optional<T> decimal(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  T value{};
  // A number too large for T is an error, not a wrapped value: "4294967296" fails for 32 bits.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// Days from 1970-01-01 to the proleptic Gregorian date; the day may run
// past its month's end.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  // Years are counted from March, so that a leap day comes last; January and February belong to
  // the year before.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // For 1970-01-01 the year is 1969, in era 4, and the sum is 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

}  // namespace

std::int64_t unix_time_secs(std::chrono::system_clock::time_point now) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  return seconds < 0 ? 0 : static_cast<std::int64_t>(seconds);
}

std::optional<std::int64_t> parse_rfc3339_utc(std::string_view text) {
  // The length is tested first, which keeps the fixed indexes inside the text.
  if (text.size() < 20 || text.back() != 'Z' || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
      text[13] != ':' || text[16] != ':')
    return std::nullopt;
  const auto year = decimal<std::uint32_t>(text.substr(0, 4));
  const auto month = decimal<unsigned>(text.substr(5, 2));
  const auto day = decimal<unsigned>(text.substr(8, 2));
  const auto hour = decimal<unsigned>(text.substr(11, 2));
  const auto minute = decimal<unsigned>(text.substr(14, 2));
  const auto second = decimal<unsigned>(text.substr(17, 2));
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  // Second 60 admits a leap second, which counts as the first second of the next minute.
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60)
    return std::nullopt;
  return days_from_civil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second;
}

std::optional<VersionTriple> parse_version_triple(std::string_view text) {
  std::string_view rest = base::trim(text);
  std::uint32_t parts[3] = {};
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = rest.find('.');
    if ((i < 2) != (dot != std::string_view::npos)) return std::nullopt;
    const auto part = decimal<std::uint32_t>(rest.substr(0, dot));
    if (!part) return std::nullopt;
    parts[i] = *part;
    rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
  }
  return VersionTriple{parts[0], parts[1], parts[2]};
}

std::string digest_hex(std::span<const std::uint8_t> bytes) { return base::hex_lower_32(base::sha256(bytes)); }

}  // namespace updater
