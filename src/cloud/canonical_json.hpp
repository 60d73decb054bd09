#pragma once
// The one text of a JSON value that the service and the host both sign or
// compare: members sorted by the bytes of their keys, no white space.
#include <optional>
#include <string>

#include "base/json.hpp"

namespace cloud {

enum class CanonicalNumbers {
  // Signed snapshots: whole numbers from -(2^53 - 1) to 2^53 - 1 only, in
  // plain decimal; any other number makes the text fail.
  safe_integers,
  // A work's metadata, which the pages write with fractions (eyes, aspect,
  // ink ratios): every number read as the double the page holds and
  // written as the pages' JSON writer writes it, so the text is the one
  // JSON.stringify would give.
  page_numbers,
};

// The canonical text, or none when a number breaks the rule, or the value
// nests deeper than the strict reader allows.
std::optional<std::string> canonical_json(const base::Json& value, CanonicalNumbers numbers);

}  // namespace cloud
