#pragma once
// Reading records out of JSON, member by member: the stored records (object
// form, members by name and unknown ones ignored, or field-order array form,
// members by position) and the arguments of a call (object form).
//
// The first member that cannot be read ends the reading: every later read
// answers nothing without looking at its member, so the owner reads all it
// needs, then asks failed() once. What stopped the reading is kept as a
// refusal; each owner words it for its readers.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "base/result.hpp"

namespace base {

// A short account of a value for a refusal ("256", "\"true\"", "an array"):
// long strings are cut, at a character boundary.
std::string describe_json(const Json& value);

// The member kinds, on one value: the value, or "expected …, got …".
// Integers must be JSON integers: a fraction is refused even when it is
// whole (1.0), since the pages and the stored records write whole numbers
// without one.
Result<std::string> read_string(const Json& value);
Result<bool> read_boolean(const Json& value);          // true or false only
Result<std::uint8_t> read_uint8(const Json& value);    // 0..255
Result<std::uint32_t> read_uint32(const Json& value);  // 0..UINT32_MAX
Result<std::uint64_t> read_uint64(const Json& value);  // 0..UINT64_MAX
Result<double> read_number(const Json& value);         // any number; 1 reads as 1.0

// A list whose every item is read with `kind`.
template <class T, class Kind>
Result<std::vector<T>> read_list(const Json& value, Kind&& kind) {
  if (!value.is_array()) return Result<std::vector<T>>::failure("expected a list, got " + describe_json(value));
  std::vector<T> items;
  for (std::size_t i = 0; i < value.size(); ++i) {
    Result<T> item = kind(value[i]);
    if (!item) return Result<std::vector<T>>::failure("item " + std::to_string(i) + ": " + item.error());
    items.push_back(std::move(item.value()));
  }
  return items;
}

// An object of numbers by name ("ink name -> amount").
Result<std::map<std::string, double>> read_number_map(const Json& value);

class JsonRecord {
 public:
  struct Refusal {
    std::string member;
    std::optional<std::string> reason;  // none: the member is missing
  };

  // A record in object form; `object` must be a JSON object.
  static JsonRecord of_object(const Json& object) { return JsonRecord(object); }

  // A stored record: an object, or an array of at most `fields` elements
  // holding the members in field order (missing trailing members are
  // absent).
  static Result<JsonRecord> open(const Json& value, std::size_t fields);

  // The member, or nullptr when it is absent. In array form the member is
  // found by its `index`, in object form by its `name`.
  const Json* find(std::size_t index, std::string_view name) const;

  bool failed() const { return refusal_.has_value(); }
  // Only meaningful when failed().
  const Refusal& refusal() const { return *refusal_; }
  // The refusal as a stored record words it: "missing `name`" or
  // "`name`: reason".
  std::string error() const;

  // A member that must be present.
  template <class T, class Kind>
  std::optional<T> required(std::size_t index, std::string_view name, Kind&& kind) {
    return read<T>(index, name, Presence::required, kind);
  }
  // A member that may be absent or null; either gives nothing.
  template <class T, class Kind>
  std::optional<T> optional(std::size_t index, std::string_view name, Kind&& kind) {
    return read<T>(index, name, Presence::optional, kind);
  }
  // A member that may be absent; a present value, null too, is read.
  template <class T, class Kind>
  std::optional<T> defaulted(std::size_t index, std::string_view name, Kind&& kind) {
    return read<T>(index, name, Presence::defaulted, kind);
  }

  // Object form only: the member by name.
  template <class T, class Kind>
  std::optional<T> required(std::string_view name, Kind&& kind) {
    return required<T>(kNoIndex, name, kind);
  }
  template <class T, class Kind>
  std::optional<T> optional(std::string_view name, Kind&& kind) {
    return optional<T>(kNoIndex, name, kind);
  }

  // The same into a field of the record being built, which keeps its value
  // when nothing is read.
  template <class T, class Kind>
  void required(std::size_t index, std::string_view name, Kind&& kind, T& out) {
    if (auto value = required<T>(index, name, kind)) out = std::move(*value);
  }
  template <class T, class Kind>
  void defaulted(std::size_t index, std::string_view name, Kind&& kind, T& out) {
    if (auto value = defaulted<T>(index, name, kind)) out = std::move(*value);
  }
  template <class T, class Kind>
  void required(std::string_view name, Kind&& kind, T& out) {
    required(kNoIndex, name, kind, out);
  }

 private:
  static constexpr std::size_t kNoIndex = static_cast<std::size_t>(-1);
  enum class Presence { required, optional, defaulted };

  explicit JsonRecord(const Json& value) : value_(&value) {}

  template <class T, class Kind>
  std::optional<T> read(std::size_t index, std::string_view name, Presence presence, Kind& kind) {
    if (refusal_) return std::nullopt;
    const Json* member = find(index, name);
    if (!member || (presence == Presence::optional && member->is_null())) {
      if (presence == Presence::required) refusal_ = Refusal{std::string(name), std::nullopt};
      return std::nullopt;
    }
    Result<T> value = kind(*member);
    if (!value) {
      refusal_ = Refusal{std::string(name), value.error()};
      return std::nullopt;
    }
    return std::move(value.value());
  }

  const Json* value_;
  std::optional<Refusal> refusal_;
};

// A record finished reading: the record built, or the refusal as a stored
// record words it.
template <class T>
Result<T> finish_record(const JsonRecord& record, T value) {
  if (record.failed()) return Result<T>::failure(record.error());
  return value;
}

}  // namespace base
