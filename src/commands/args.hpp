#pragma once
// Reads a command's arguments from its call, one key at a time in the order
// the command asks for them. The first argument that cannot be read ends
// the reading: every later read answers nothing without looking at its key,
// and the command returns `error()` before it checks or changes anything.
// The arguments are a record in object form, read by the host's one record
// reader with its member kinds.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/json.hpp"
#include "base/json_record.hpp"
#include "base/result.hpp"
#include "shell/invoke.hpp"

namespace commands {

// The shell's own refusals of a call's arguments; a long command name is cut.
std::string missing_argument_error(std::string_view command, std::string_view key);
std::string invalid_argument_error(std::string_view command, std::string_view key, std::string_view reason);
std::string byte_body_error(std::string_view command);

class ArgReader {
 public:
  explicit ArgReader(const shell::Invoke& invoke);

  bool failed() const { return error_.has_value(); }
  // The first failure; only meaningful when failed().
  const std::string& error() const { return *error_; }
  const std::string& command() const { return invoke_->command; }

  // Required kinds: nothing when the key is missing, the value is not of the
  // kind, or an earlier read failed.
  std::optional<std::string> string(std::string_view key) { return read<std::string>(key, true, base::read_string); }
  std::optional<bool> boolean(std::string_view key) { return read<bool>(key, true, base::read_boolean); }
  std::optional<std::uint8_t> uint8(std::string_view key) { return read<std::uint8_t>(key, true, base::read_uint8); }
  std::optional<std::uint64_t> uint64(std::string_view key) {
    return read<std::uint64_t>(key, true, base::read_uint64);
  }
  std::optional<double> number(std::string_view key) { return read<double>(key, true, base::read_number); }

  // A string naming one value of an enumeration; `parse` answers the value
  // or nothing, `expected` says what was wanted ("a tier name").
  template <class T, class Parse>
  std::optional<T> enumeration(std::string_view key, Parse&& parse, std::string_view expected) {
    return read<T>(key, true, enumeration_reader<T>(parse, expected));
  }
  // A record in its owner's JSON form; `reader` answers the record or the
  // reason it refuses the value.
  template <class T, class Reader>
  std::optional<T> record(std::string_view key, Reader&& reader) {
    return read<T>(key, true, reader);
  }

  // Optional kinds: nothing when the key is absent or null; any other value
  // is read, and refused, as the kind. Check failed() to tell the two apart.
  std::optional<std::string> optional_string(std::string_view key) {
    return read<std::string>(key, false, base::read_string);
  }
  std::optional<bool> optional_boolean(std::string_view key) { return read<bool>(key, false, base::read_boolean); }
  std::optional<std::uint8_t> optional_uint8(std::string_view key) {
    return read<std::uint8_t>(key, false, base::read_uint8);
  }
  std::optional<std::uint64_t> optional_uint64(std::string_view key) {
    return read<std::uint64_t>(key, false, base::read_uint64);
  }
  std::optional<double> optional_number(std::string_view key) { return read<double>(key, false, base::read_number); }
  template <class T, class Parse>
  std::optional<T> optional_enumeration(std::string_view key, Parse&& parse, std::string_view expected) {
    return read<T>(key, false, enumeration_reader<T>(parse, expected));
  }
  template <class T, class Reader>
  std::optional<T> optional_record(std::string_view key, Reader&& reader) {
    return read<T>(key, false, reader);
  }

 private:
  // False, with the failure kept, when no argument can be read at all: an
  // earlier read failed, the call carries bytes, or its arguments are not
  // an object.
  bool readable(std::string_view key);
  // Words the record's refusal as the shell's own.
  void keep_refusal();

  template <class T, class Kind>
  std::optional<T> read(std::string_view key, bool required, Kind&& kind) {
    if (!readable(key)) return std::nullopt;
    std::optional<T> value = required ? record_->required<T>(key, kind) : record_->optional<T>(key, kind);
    if (record_->failed()) keep_refusal();
    return value;
  }

  template <class T, class Parse>
  static auto enumeration_reader(Parse& parse, std::string_view expected) {
    return [&parse, expected](const base::Json& value) -> base::Result<T> {
      if (value.is_string()) {
        std::optional<T> parsed = parse(std::string_view(value.get_ref<const std::string&>()));
        if (parsed) return std::move(*parsed);
      }
      return base::Result<T>::failure("expected " + std::string(expected) + ", got " + base::describe_json(value));
    };
  }

  const shell::Invoke* invoke_;
  std::optional<base::JsonRecord> record_;  // when the arguments are an object
  std::optional<std::string> error_;
};

}  // namespace commands
