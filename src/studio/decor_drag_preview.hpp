#pragma once
// The dragged decor item's position on the tank floor, relayed from the
// studio to the tank while a pin is dragged.
#include "base/json.hpp"
#include "base/result.hpp"

namespace studio {

struct DecorDragPreview {
  double x = 0;
  double z = 0;
  bool operator==(const DecorDragPreview&) const = default;
};

// Accepts {"x": number, "z": number} (other keys ignored) or [x, z].
// The call's arguments come through the strict reader, so a repeated `x`
// or `z` has already been refused before this sees the object.
base::Result<DecorDragPreview> read_decor_drag_preview(const base::Json& value);

// {"x": number, "z": number}, the form the tank page receives.
base::Json write_decor_drag_preview(const DecorDragPreview& preview);

}  // namespace studio
