#pragma once
// Numbers written as the pages' own JSON writer writes them.
#include <optional>
#include <string>

namespace cloud {

// ECMAScript's Number-to-text of a finite double: the shortest digits that
// read back as the same double, plain from 1e-6 up to below 1e21
// ("0.000001", "123.456", "100000000000000000000"), in exponent form
// outside it ("1e-7", "1e+21", "5e-324"); -0 is "0". None for NaN and the
// infinities, which JSON cannot carry.
std::optional<std::string> ecmascript_number_text(double value);

}  // namespace cloud
