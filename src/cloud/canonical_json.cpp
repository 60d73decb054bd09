/*
 * Writes a JSON value as canonical text by walking it recursively and appending to one string.
 * Object members are sorted on the way, strings and literals go through the compact writer, and
 * numbers go to one of two writers picked by the CanonicalNumbers mode. A refusal at any depth
 * passes up as false through each caller, and the public function then gives no text at all.
 */
#include "cloud/canonical_json.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/strict_json.hpp"
#include "cloud/number_text.hpp"

namespace cloud {

namespace {

// 2^53 - 1: up to here a double holds each whole number exactly and apart from its neighbours.
constexpr std::int64_t kMaxSafeInteger = 9007199254740991;

// Whole numbers of the signed snapshots, in plain decimal.
template <class Integer>
bool write_safe_integer(std::string& out, Integer value) {
  // The limit is cast to the value's own type, so an unsigned value is compared as unsigned and
  // one above the signed range is still refused.
  if (value > static_cast<Integer>(kMaxSafeInteger)) return false;
  if constexpr (std::is_signed_v<Integer>) {
    // Compiled for signed types only: against an unsigned value the negative limit would convert
    // to a huge number, and the test would refuse values that are in range.
    if (value < -kMaxSafeInteger) return false;
  }
  out += std::to_string(value);
  return true;
}

// The number the pages hold for this JSON number, a double, as their
// writer writes it: what JSON.stringify(JSON.parse(text)) gives.
bool write_page_number(std::string& out, double value) {
  auto text = ecmascript_number_text(value);
  if (!text) return false;
  out += *text;
  return true;
}

// Appends `value` to `out`: {"b":1,"a":[2]} gives {"a":[2],"b":1}. On false, `out` may already
// hold part of the text, so the caller must drop it.
bool write_value(std::string& out, const base::Json& value, CanonicalNumbers numbers, std::size_t depth) {
  switch (value.type()) {
    case base::Json::value_t::object: {
      // The root is at depth 0 and each object or array adds one; a container at the limit is
      // refused, while a plain value there is still written.
      if (depth >= base::kMaxJsonDepth) return false;
      std::vector<const std::string*> keys;
      keys.reserve(value.size());
      for (auto it = value.begin(); it != value.end(); ++it) keys.push_back(&it.key());
      // Byte order of the UTF-8 keys: std::string compares as unsigned bytes.
      std::sort(keys.begin(), keys.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
      out.push_back('{');
      for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) out.push_back(',');
        // The key is written as a JSON string value, so quotes and control characters in it are
        // escaped as in any other text.
        out += base::compact_json(base::Json(*keys[i]));
        out.push_back(':');
        if (!write_value(out, value.at(*keys[i]), numbers, depth + 1)) return false;
      }
      out.push_back('}');
      return true;
    }
    case base::Json::value_t::array: {
      if (depth >= base::kMaxJsonDepth) return false;
      out.push_back('[');
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (i > 0) out.push_back(',');
        if (!write_value(out, value[i], numbers, depth + 1)) return false;
      }
      out.push_back(']');
      return true;
    }
    case base::Json::value_t::number_integer:
      if (numbers == CanonicalNumbers::safe_integers) return write_safe_integer(out, value.get<std::int64_t>());
      // The cast rounds as a page's parse would: 9007199254740993 becomes 9007199254740992.
      return write_page_number(out, static_cast<double>(value.get<std::int64_t>()));
    case base::Json::value_t::number_unsigned:
      if (numbers == CanonicalNumbers::safe_integers) return write_safe_integer(out, value.get<std::uint64_t>());
      return write_page_number(out, static_cast<double>(value.get<std::uint64_t>()));
    case base::Json::value_t::number_float:
      // A fraction or an exponent: never a snapshot's number.
      if (numbers == CanonicalNumbers::safe_integers) return false;
      return write_page_number(out, value.get<double>());
    case base::Json::value_t::string:
    case base::Json::value_t::boolean:
    case base::Json::value_t::null:
      out += base::compact_json(value);
      return true;
    default:  // binary and discarded values never come from JSON text
      return false;
  }
}

}  // namespace

std::optional<std::string> canonical_json(const base::Json& value, CanonicalNumbers numbers) {
  std::string out;
  if (!write_value(out, value, numbers, 0)) return std::nullopt;
  return out;
}

}  // namespace cloud
