#pragma once
// One JSON type for the whole host: insertion-ordered, so records keep the
// key order their owners write them in.
#include <nlohmann/json.hpp>
#include <string>

namespace base {

using Json = nlohmann::ordered_json;

// Compact text of a value; a stray byte that is not UTF-8 is replaced
// rather than thrown on, so writing never fails.
inline std::string compact_json(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace base
