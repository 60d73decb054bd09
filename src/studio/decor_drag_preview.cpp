#include "studio/decor_drag_preview.hpp"

#include <string>

#include "commands/args.hpp"

namespace studio {
namespace {

using Read = base::Result<DecorDragPreview>;

base::Result<double> coordinate(const base::Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return base::Result<double>::failure(std::string("`") + key + "` is missing");
  if (!it->is_number())
    return base::Result<double>::failure(std::string("`") + key + "` must be a number, got " + commands::describe_json(*it));
  return it->get<double>();
}

}  // namespace

base::Result<DecorDragPreview> read_decor_drag_preview(const base::Json& value) {
  if (value.is_object()) {
    auto x = coordinate(value, "x");
    if (!x) return Read::failure(x.error());
    auto z = coordinate(value, "z");
    if (!z) return Read::failure(z.error());
    return DecorDragPreview{*x, *z};
  }
  if (value.is_array()) {
    if (value.size() != 2 || !value[0].is_number() || !value[1].is_number())
      return Read::failure("expected an array of exactly two numbers [x, z]");
    return DecorDragPreview{value[0].get<double>(), value[1].get<double>()};
  }
  return Read::failure("expected an object {x, z} or an array [x, z], got " + commands::describe_json(value));
}

base::Json write_decor_drag_preview(const DecorDragPreview& preview) {
  base::Json out = base::Json::object();
  out["x"] = preview.x;
  out["z"] = preview.z;
  return out;
}

}  // namespace studio
