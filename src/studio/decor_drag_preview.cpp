/*
 * Converts a drag position between JSON and two doubles. The reader takes an object or a
 * two-element array, while the writer emits the object form alone, which the reader takes back.
 */
#include "studio/decor_drag_preview.hpp"

#include <string>

#include "base/json_record.hpp"

namespace studio {
namespace {

using Read = base::Result<DecorDragPreview>;

}  // namespace

base::Result<DecorDragPreview> read_decor_drag_preview(const base::Json& value) {
  // An array such as [1, 2, 3] stops here with its own message, while an object of any size goes
  // on to the record.
  if (value.is_array() && value.size() != 2) return Read::failure("expected an array of exactly two numbers [x, z]");
  auto record = base::JsonRecord::open(value, 2);
  if (!record) return Read::failure("expected an object {x, z} or an array [x, z], got " + base::describe_json(value));
  auto x = record->required<double>(0, "x", base::read_number);
  auto z = record->required<double>(1, "z", base::read_number);
  return base::finish_record(*record, DecorDragPreview{x.value_or(0), z.value_or(0)});
}

base::Json write_decor_drag_preview(const DecorDragPreview& preview) {
  base::Json out = base::Json::object();
  out["x"] = preview.x;
  out["z"] = preview.z;
  return out;
}

}  // namespace studio
