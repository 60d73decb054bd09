#include "commands/args.hpp"

#include <limits>

namespace commands {
namespace {

// Long strings from a page are cut in refusals, at a character boundary.
constexpr std::size_t kShownStringBytes = 48;

std::string quoted(const std::string& text) {
  std::string shown = text;
  if (shown.size() > kShownStringBytes) {
    std::size_t cut = kShownStringBytes;
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
    shown.resize(cut);
    shown += "…";
  }
  return base::compact_json(base::Json(shown));
}

template <class T>
base::Result<T> expected(std::string_view what, const base::Json& value) {
  return base::Result<T>::failure("expected " + std::string(what) + ", got " + describe_json(value));
}

}  // namespace

std::string missing_argument_error(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required argument `" + std::string(key) + "`";
}

std::string invalid_argument_error(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid argument `" + std::string(key) + "` for command " + std::string(command) + ": " +
         std::string(reason);
}

std::string byte_body_error(std::string_view command) {
  return "command " + std::string(command) + " expects a JSON object of arguments, not a byte body";
}

std::string describe_json(const base::Json& value) {
  switch (value.type()) {
    case base::Json::value_t::null:
      return "null";
    case base::Json::value_t::boolean:
    case base::Json::value_t::number_integer:
    case base::Json::value_t::number_unsigned:
    case base::Json::value_t::number_float:
      return value.dump();
    case base::Json::value_t::string:
      return quoted(value.get_ref<const std::string&>());
    case base::Json::value_t::array:
      return "an array";
    case base::Json::value_t::object:
      return "an object";
    case base::Json::value_t::binary:
      return "binary data";
    case base::Json::value_t::discarded:
      break;
  }
  return "nothing";
}

base::Result<std::string> read_string(const base::Json& value) {
  if (!value.is_string()) return expected<std::string>("a string", value);
  return value.get<std::string>();
}

base::Result<bool> read_boolean(const base::Json& value) {
  if (!value.is_boolean()) return expected<bool>("true or false", value);
  return value.get<bool>();
}

base::Result<std::uint8_t> read_uint8(const base::Json& value) {
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n <= 255) return static_cast<std::uint8_t>(n);
  } else if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    if (n >= 0 && n <= 255) return static_cast<std::uint8_t>(n);
  }
  return expected<std::uint8_t>("an integer from 0 to 255", value);
}

base::Result<std::uint64_t> read_uint64(const base::Json& value) {
  // The parser keeps every non-negative integer unsigned, so the full range
  // arrives exact; values past it arrive as floats and are refused.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    if (n >= 0) return static_cast<std::uint64_t>(n);
  }
  return expected<std::uint64_t>(
      "an integer from 0 to " + std::to_string(std::numeric_limits<std::uint64_t>::max()), value);
}

base::Result<double> read_number(const base::Json& value) {
  if (!value.is_number()) return expected<double>("a number", value);
  return value.get<double>();
}

const base::Json* ArgReader::find(std::string_view key, bool required) {
  if (error_) return nullptr;
  if (invoke_->byte_body) {
    error_ = byte_body_error(invoke_->command);
    return nullptr;
  }
  const base::Json& args = invoke_->args;
  if (!args.is_object()) {
    refuse(key, "the arguments are " + describe_json(args) + ", not a JSON object");
    return nullptr;
  }
  auto it = args.find(std::string(key));
  if (it == args.end() || (!required && it->is_null())) {
    if (required) error_ = missing_argument_error(invoke_->command, key);
    return nullptr;
  }
  return &*it;
}

void ArgReader::refuse(std::string_view key, std::string_view reason) {
  error_ = invalid_argument_error(invoke_->command, key, reason);
}

}  // namespace commands
