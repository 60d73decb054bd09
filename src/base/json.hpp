#pragma once
// One JSON type for the whole host: insertion-ordered, so records keep the
// key order their owners write them in.
#include <nlohmann/json.hpp>

namespace base {
using Json = nlohmann::ordered_json;
}
