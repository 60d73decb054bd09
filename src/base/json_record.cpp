/*
 * Reads typed values out of JSON and words the refusals. The read_ functions each check one value
 * and return it or an "expected …, got …" text, built by expected from describe_json. JsonRecord
 * finds members by position or by name, and its templates in the header pass what find returns to
 * such a reader, keeping the first refusal for error to word.
 */
#include "base/json_record.hpp"

#include <limits>

#include "base/short_text.hpp"

namespace base {
namespace {

// Long strings from outside are cut in refusals, at a character boundary.
constexpr std::size_t kShownStringBytes = 48;

// Cutting comes before quoting, so the closing quote and the escapes stay whole; the "…" of a cut
// string stands inside the quotes.
std::string quoted(const std::string& text) { return compact_json(Json(cut_text(text, kShownStringBytes))); }

template <class T>
Result<T> expected(std::string_view what, const Json& value) {
  return Result<T>::failure("expected " + std::string(what) + ", got " + describe_json(value));
}

// A JSON integer within 0..max. The parser keeps every non-negative integer
// unsigned, so the full range arrives exact; values past it arrive as floats
// and are refused. A signed integer here can only be 0 written as "-0".
std::optional<std::uint64_t> unsigned_within(const Json& value, std::uint64_t max) {
  // Tested first because is_number_integer is true for unsigned values too, and one above
  // INT64_MAX would turn negative when read as int64_t.
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n <= max) return n;
  } else if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    // The sign is tested before the cast: -1 would become UINT64_MAX and pass as a 64-bit value.
    if (n >= 0 && static_cast<std::uint64_t>(n) <= max) return static_cast<std::uint64_t>(n);
  }
  return std::nullopt;
}

template <class T>
Result<T> read_unsigned(const Json& value) {
  constexpr std::uint64_t max = std::numeric_limits<T>::max();
  // The cast cannot lose bits, since n is at most the largest T. For uint8_t, 256 is refused with
  // "expected an integer from 0 to 255, got 256".
  if (auto n = unsigned_within(value, max)) return static_cast<T>(*n);
  return expected<T>("an integer from 0 to " + std::to_string(max), value);
}

}  // namespace

std::string describe_json(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return value.dump();
    case Json::value_t::string:
      return quoted(value.get_ref<const std::string&>());
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::binary:
      return "binary data";
    case Json::value_t::discarded:
      break;
  }
  return "nothing";
}

Result<std::string> read_string(const Json& value) {
  if (!value.is_string()) return expected<std::string>("a string", value);
  return value.get<std::string>();
}

Result<bool> read_boolean(const Json& value) {
  if (!value.is_boolean()) return expected<bool>("true or false", value);
  return value.get<bool>();
}

Result<std::uint8_t> read_uint8(const Json& value) { return read_unsigned<std::uint8_t>(value); }
Result<std::uint32_t> read_uint32(const Json& value) { return read_unsigned<std::uint32_t>(value); }
Result<std::uint64_t> read_uint64(const Json& value) { return read_unsigned<std::uint64_t>(value); }

Result<double> read_number(const Json& value) {
  if (!value.is_number()) return expected<double>("a number", value);
  return value.get<double>();
}

Result<std::map<std::string, double>> read_number_map(const Json& value) {
  using Map = std::map<std::string, double>;
  if (!value.is_object()) return expected<Map>("an object of numbers", value);
  Map numbers;
  for (const auto& [name, number] : value.items()) {
    Result<double> read = read_number(number);
    // The first bad entry refuses the whole object, and its name goes in front of the reason.
    if (!read) return Result<Map>::failure("`" + name + "`: " + read.error());
    numbers.emplace(name, read.value());
  }
  return numbers;
}

Result<JsonRecord> JsonRecord::open(const Json& value, std::size_t fields) {
  // Only the array form has a size limit, as an element past the last field has no member to
  // belong to.
  if (value.is_array() && value.size() > fields)
    return Result<JsonRecord>::failure("more than " + std::to_string(fields) + " members in array form");
  if (!value.is_object() && !value.is_array())
    return Result<JsonRecord>::failure("expected an object or an array, got " + describe_json(value));
  // The record keeps a pointer to the value, not a copy, so the value must outlive it.
  return JsonRecord(value);
}

const Json* JsonRecord::find(std::size_t index, std::string_view name) const {
  // A short array gives nullptr for its missing trailing members. The name-only reads pass
  // kNoIndex, which is past the end of an array, so they find nothing in array form.
  if (value_->is_array()) return index < value_->size() ? &(*value_)[index] : nullptr;
  auto it = value_->find(std::string(name));
  return it == value_->end() ? nullptr : &*it;
}

std::string JsonRecord::error() const {
  if (!refusal_) return {};
  // A refusal without a reason means the member was absent; one that was present but unreadable
  // carries its reader's text.
  if (!refusal_->reason) return "missing `" + refusal_->member + "`";
  return "`" + refusal_->member + "`: " + *refusal_->reason;
}

}  // namespace base
