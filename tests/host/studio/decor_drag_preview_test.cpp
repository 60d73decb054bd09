// The dragged decor item's position, read from the studio's call.
#include "studio/decor_drag_preview.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/strict_json.hpp"
#include "commands/args.hpp"
#include "support/call_from_text.hpp"

namespace {

using base::Json;
using commands::ArgReader;

shell::Invoke call(std::string command, std::string_view args_text) {
  return call_from_text(std::move(command), args_text);
}

TEST(DecorDragPreviewArg, ObjectOrPairOfNumbers) {
  using studio::DecorDragPreview;
  // An absent argument and a refused one both give an empty optional, so the refused flag is what
  // tells them apart.
  struct Case {
    const char* args;
    std::optional<DecorDragPreview> expected;
    bool refused;
  };
  // The pair form is read as x, then z, so [1, 2] equals {"x": 1, "z": 2} whatever the order of
  // the keys. An extra key such as y is ignored, but an extra array item is an error. Null or a
  // missing key means that no preview was given; a null coordinate is refused.
  const Case cases[] = {
      {R"({"preview": {"x": 1, "z": 2, "y": 9}})", DecorDragPreview{1, 2}, false},
      {R"({"preview": {"z": -0.5, "x": 3.25}})", DecorDragPreview{3.25, -0.5}, false},
      {R"({"preview": [1, 2]})", DecorDragPreview{1, 2}, false},
      {R"({"preview": [-1.5, 0]})", DecorDragPreview{-1.5, 0}, false},
      {R"({"preview": null})", std::nullopt, false},
      {R"({"topic": "decor-preview"})", std::nullopt, false},
      {R"({"preview": {"x": 1}})", std::nullopt, true},
      {R"({"preview": {"z": 1}})", std::nullopt, true},
      {R"({"preview": {"x": "1", "z": 2}})", std::nullopt, true},
      {R"({"preview": {"x": 1, "z": null}})", std::nullopt, true},
      {R"({"preview": [1, 2, 3]})", std::nullopt, true},
      {R"({"preview": [1]})", std::nullopt, true},
      {R"({"preview": []})", std::nullopt, true},
      {R"({"preview": ["1", 2]})", std::nullopt, true},
      {R"({"preview": [1, null]})", std::nullopt, true},
      {R"({"preview": 1})", std::nullopt, true},
      {R"({"preview": "1,2"})", std::nullopt, true},
      {R"({"preview": true})", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    shell::Invoke invoke = call("studio_sync", c.args);
    ArgReader reader(invoke);
    // The read has to come before failed() and error(), because the reader keeps the failure of
    // the read and returns just an empty optional here.
    EXPECT_EQ(reader.optional_record<DecorDragPreview>("preview", studio::read_decor_drag_preview), c.expected);
    EXPECT_EQ(reader.failed(), c.refused);
    if (c.refused) {
      // Searching from position 0 makes this a prefix check. The text after the colon says what
      // was wrong with the value and is not fixed here.
      EXPECT_EQ(reader.error().rfind("invalid argument `preview` for command studio_sync: ", 0), 0u) << reader.error();
    }
  }
}

TEST(DecorDragPreviewArg, RepeatedCoordinateNeverReachesTheReader) {
  // The shell reads call bodies strictly, so a repeated key refuses the
  // whole call before any argument is read.
  EXPECT_FALSE(base::parse_strict_json(R"({"topic": "decor-preview", "preview": {"x": 1, "x": 2, "z": 3}})"));
}

TEST(DecorDragPreviewArg, WritesTheObjectForm) {
  // Coordinates are held as floating-point numbers, so the whole number -2 is written as -2.0. The
  // pair form is accepted on input, but output has the named form.
  EXPECT_EQ(studio::write_decor_drag_preview({1.5, -2}).dump(), R"({"x":1.5,"z":-2.0})");
}

}  // namespace
