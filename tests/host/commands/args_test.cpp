/*
 * Checks how ArgReader turns the JSON arguments of a call into typed values, and which error it
 * leaves when it cannot. The tests build a shell::Invoke, mostly from text through call(), read
 * from it in a chosen order and then look at failed() and error(). read_as() lets one table drive
 * five kinds of value, each in a required and an optional form. A reader keeps its first failure
 * and answers nothing afterwards, so each case gets a reader of its own, built over an Invoke that
 * outlives it.
 */
#include "commands/args.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "base/strict_json.hpp"
#include "support/call_from_text.hpp"

namespace {

using base::Json;
using commands::ArgReader;

// Takes the arguments as text so that spellings such as 1.0, 1e1 and 18446744073709551616 reach
// the parser as written. A Json value built in C++ would already have lost that difference.
shell::Invoke call(std::string command, std::string_view args_text) {
  return call_from_text(std::move(command), args_text);
}

// One entry for each plain typed read. A new one needs its case in kind_name() and read_as() and
// rows in kKindCases; enumerations and records are tested apart because they take a function.
enum class Kind { String, Boolean, Uint8, Uint64, Number };

std::string kind_name(Kind k) {
  switch (k) {
    case Kind::String:
      return "string";
    case Kind::Boolean:
      return "boolean";
    case Kind::Uint8:
      return "uint8";
    case Kind::Uint64:
      return "uint64";
    case Kind::Number:
      return "number";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so a compiler can
  // warn when a new kind is left out.
  return "?";
}

// Brings the differently typed results to one type, so a single table can hold the expected
// values. An empty optional stays empty and is not turned into JSON null, which would look like a
// value.
template <class T>
std::optional<Json> as_json(const std::optional<T>& v) {
  if (!v) return std::nullopt;
  return Json(*v);
}

// Reads `key` as the kind, required or optional; the value as JSON, or nothing.
std::optional<Json> read_as(ArgReader& r, Kind kind, std::string_view key, bool optional) {
  // The required and the optional read of a kind return the same type, which is what lets each
  // case choose between them in one expression.
  switch (kind) {
    case Kind::String:
      return as_json(optional ? r.optional_string(key) : r.string(key));
    case Kind::Boolean:
      return as_json(optional ? r.optional_boolean(key) : r.boolean(key));
    case Kind::Uint8:
      return as_json(optional ? r.optional_uint8(key) : r.uint8(key));
    case Kind::Uint64:
      return as_json(optional ? r.optional_uint64(key) : r.uint64(key));
    case Kind::Number:
      return as_json(optional ? r.optional_number(key) : r.number(key));
  }
  return std::nullopt;
}

struct KindCase {
  Kind kind;
  const char* value;             // JSON text of the argument
  std::optional<Json> expected;  // nothing: refused
};

// Has to stand before kKindCases, which copies it while the globals of this file are initialised
// in order.
const Json kMaxU64 = Json(std::numeric_limits<std::uint64_t>::max());

// Pairs of rows mark the limits: 255 and 256 for the small integer, 18446744073709551615 and one
// more for the large one. 1.0 and 1e1 are whole numbers but are refused for their spelling. As a
// number the largest integer rounds to 2^64, and the expected literal rounds the same way.
const KindCase kKindCases[] = {
    {Kind::String, R"("koi")", Json("koi")},
    {Kind::String, R"("")", Json("")},
    {Kind::String, "5", std::nullopt},
    {Kind::String, "null", std::nullopt},
    {Kind::String, "[\"a\"]", std::nullopt},

    {Kind::Boolean, "true", Json(true)},
    {Kind::Boolean, "false", Json(false)},
    {Kind::Boolean, "1", std::nullopt},
    {Kind::Boolean, "0", std::nullopt},
    {Kind::Boolean, R"("true")", std::nullopt},
    {Kind::Boolean, "null", std::nullopt},

    {Kind::Uint8, "0", Json(0)},
    {Kind::Uint8, "50", Json(50)},
    {Kind::Uint8, "255", Json(255)},
    {Kind::Uint8, "256", std::nullopt},
    {Kind::Uint8, "-1", std::nullopt},
    {Kind::Uint8, "2.5", std::nullopt},
    {Kind::Uint8, "1.0", std::nullopt},  // whole, but not written as an integer
    {Kind::Uint8, "1e1", std::nullopt},
    {Kind::Uint8, R"("3")", std::nullopt},
    {Kind::Uint8, "true", std::nullopt},

    {Kind::Uint64, "0", Json(0)},
    {Kind::Uint64, "1700000000000", Json(1700000000000ULL)},
    {Kind::Uint64, "18446744073709551615", kMaxU64},
    {Kind::Uint64, "18446744073709551616", std::nullopt},
    {Kind::Uint64, "-1", std::nullopt},
    {Kind::Uint64, "1.5", std::nullopt},
    {Kind::Uint64, R"("1")", std::nullopt},

    {Kind::Number, "1", Json(1.0)},
    {Kind::Number, "-3", Json(-3.0)},
    {Kind::Number, "2.5", Json(2.5)},
    {Kind::Number, "18446744073709551615", Json(18446744073709551615.0)},
    {Kind::Number, R"("1")", std::nullopt},
    {Kind::Number, "null", std::nullopt},
    {Kind::Number, "false", std::nullopt},
    {Kind::Number, "{}", std::nullopt},
};

TEST(ArgReaderKinds, AcceptOnlyTheirOwnValues) {
  for (const KindCase& c : kKindCases) {
    for (bool optional : {false, true}) {
      // null is "no value" for an optional argument, not a refusal.
      if (optional && std::string_view(c.value) == "null") continue;
      SCOPED_TRACE(kind_name(c.kind) + (optional ? " (optional) " : " ") + c.value);
      // For the value 256 the arguments become {"v": 256}.
      shell::Invoke invoke = call("cmd", std::string(R"({"v": )") + c.value + "}");
      ArgReader reader(invoke);
      std::optional<Json> got = read_as(reader, c.kind, "v", optional);
      if (c.expected) {
        // The value is dereferenced below, so a missing one must end the test here, with the
        // reader's reason printed.
        ASSERT_TRUE(got.has_value()) << reader.error();
        EXPECT_FALSE(reader.failed());
        EXPECT_EQ(*got, *c.expected);
        // Numbers read as floats even when the page wrote an integer.
        if (c.kind == Kind::Number) {
          // Json compares 1 and 1.0 as equal, so the comparison above would not notice an integer
          // coming back.
          EXPECT_TRUE(got->is_number_float());
        }
      } else {
        EXPECT_FALSE(got.has_value());
        ASSERT_TRUE(reader.failed());
        // rfind with position 0 tests for a prefix. What follows "expected" differs by kind and is
        // checked word for word in the next test.
        EXPECT_EQ(reader.error().rfind("invalid argument `v` for command cmd: expected ", 0), 0u) << reader.error();
      }
    }
  }
}

TEST(ArgReaderErrors, NameTheCommandTheKeyAndTheReason) {
  struct Case {
    const char* command;
    const char* args;
    Kind kind;
    const char* key;
    const char* error;
  };
  // A missing key and an unfit value have different wordings. The refused value is quoted as JSON,
  // such as 2.5 or "true", but an array is only named as one and its content is left out.
  const Case cases[] = {
      {"set_tank_tier", "{}", Kind::String, "tier", "command set_tank_tier missing required argument `tier`"},
      {"set_tray_fish_count", R"({"count": 256})", Kind::Uint8, "count",
       "invalid argument `count` for command set_tray_fish_count: expected an integer from 0 to 255, got 256"},
      {"set_tray_fish_count", R"({"count": 2.5})", Kind::Uint8, "count",
       "invalid argument `count` for command set_tray_fish_count: expected an integer from 0 to 255, got 2.5"},
      {"set_tank_dock", R"({"centered": "true"})", Kind::Boolean, "centered",
       "invalid argument `centered` for command set_tank_dock: expected true or false, got \"true\""},
      {"raid_set_cat_away", R"({"startedAt": -1})", Kind::Uint64, "startedAt",
       "invalid argument `startedAt` for command raid_set_cat_away: expected an integer from 0 to "
       "18446744073709551615, got -1"},
      {"set_water_tuning", R"({"value": null})", Kind::Number, "value",
       "invalid argument `value` for command set_water_tuning: expected a number, got null"},
      {"set_light_mode", R"({"mode": [1]})", Kind::String, "mode",
       "invalid argument `mode` for command set_light_mode: expected a string, got an array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    shell::Invoke invoke = call(c.command, c.args);
    ArgReader reader(invoke);
    EXPECT_FALSE(read_as(reader, c.kind, c.key, false).has_value());
    ASSERT_TRUE(reader.failed());
    // The full text is compared, so a change of wording in the reader has to be made here too.
    EXPECT_EQ(reader.error(), c.error);
  }
}

TEST(ArgReaderErrors, LongStringsAreCutAtACharacterBoundary) {
  // After 47 letters the first "é" takes bytes 48 and 49. A cut after byte 48 would leave half a
  // character, so the whole "é" is dropped and the "…" follows the letters directly.
  shell::Invoke invoke = call("set_tank_dock", R"({"centered": ")" + std::string(47, 'a') + "éé\"}");
  ArgReader reader(invoke);
  EXPECT_FALSE(reader.boolean("centered"));
  EXPECT_EQ(reader.error(), "invalid argument `centered` for command set_tank_dock: expected true or false, got \"" +
                                std::string(47, 'a') + "…\"");
}

TEST(ArgReaderOptional, AbsentOrNullGiveNoValueWithoutFailing) {
  for (Kind kind : {Kind::String, Kind::Boolean, Kind::Uint8, Kind::Uint64, Kind::Number}) {
    // No arguments, the key with null, and some other key alone all mean the same to an optional
    // read.
    for (const char* args : {"{}", R"({"v": null})", R"({"other": 1})"}) {
      SCOPED_TRACE(kind_name(kind) + " " + args);
      shell::Invoke invoke = call("cmd", args);
      ArgReader reader(invoke);
      EXPECT_FALSE(read_as(reader, kind, "v", true).has_value());
      EXPECT_FALSE(reader.failed()) << reader.error();
    }
  }
}

TEST(ArgReaderOptional, RequiredKeyWithNullIsRefusedNotMissing) {
  shell::Invoke invoke = call("set_tank_dock", R"({"centered": null})");
  ArgReader reader(invoke);
  EXPECT_FALSE(reader.boolean("centered"));
  // A required read tells null from an absent key: the text ends in "got null" and does not say
  // "missing required argument".
  EXPECT_EQ(reader.error(), "invalid argument `centered` for command set_tank_dock: expected true or false, got null");
}

TEST(ArgReaderOrder, FirstFailureEndsTheReading) {
  shell::Invoke invoke = call("raid_set_cat_away", R"({"raidId": "r1", "startedAt": 1.5, "endsAt": 5})");
  ArgReader reader(invoke);
  EXPECT_EQ(reader.string("raidId"), "r1");
  EXPECT_FALSE(reader.failed());
  // 1.5 is no integer, so this read fails and fixes the error for the rest of the reader's life.
  EXPECT_FALSE(reader.uint64("startedAt"));
  // A copy, so that the reads below can be shown to leave the message as it was.
  const std::string first = reader.error();
  EXPECT_NE(first.find("`startedAt`"), std::string::npos);

  // Later reads answer nothing, whatever their key holds, and never look.
  int record_reads = 0;
  // Counts its calls. "endsAt" is there and holds 5, so the count stays 0 only because the earlier
  // failure keeps the reader from calling this function.
  auto counting = [&](const Json&) -> base::Result<int> {
    ++record_reads;
    return 1;
  };
  EXPECT_FALSE(reader.uint64("endsAt"));           // readable
  EXPECT_FALSE(reader.string("targetName"));       // missing
  EXPECT_FALSE(reader.optional_string("absent"));  // optional
  EXPECT_FALSE(reader.record<int>("endsAt", counting));
  EXPECT_EQ(record_reads, 0);
  // Neither the missing "targetName" nor any other later read replaces the first reason.
  EXPECT_EQ(reader.error(), first);
}

TEST(ArgReaderOrder, MissingKeyBeforeALaterBadOne) {
  shell::Invoke invoke = call("raid_set_cat_away", R"({"raidId": "r1", "startedAt": -1})");
  ArgReader reader(invoke);
  reader.string("raidId");
  // The order of the reads decides which fault is reported. This key is absent and is asked for
  // before the unfit "startedAt", so its error stays, and changing the order in a command would
  // change what the page sees.
  reader.string("targetName");
  reader.uint64("startedAt");
  EXPECT_EQ(reader.error(), "command raid_set_cat_away missing required argument `targetName`");
}

TEST(ArgReaderBody, ByteBodyRefusedOnlyWhenAnArgumentIsRead) {
  // Built by hand, because call() makes a JSON body.
  shell::Invoke invoke;
  invoke.command = "vault_open_pack";
  invoke.byte_body = true;
  invoke.bytes = "\x01\x02";
  ArgReader untouched(invoke);
  // Building a reader over a byte body is no failure. A command that reads no argument can
  // therefore still be called with one.
  EXPECT_FALSE(untouched.failed());

  for (bool optional : {false, true}) {
    ArgReader reader(invoke);
    // An optional read is refused too: a byte body is not the same as an absent key.
    EXPECT_FALSE(optional ? reader.optional_string("packId") : reader.string("packId"));
    EXPECT_EQ(reader.error(), "command vault_open_pack expects a JSON object of arguments, not a byte body");
  }
}

TEST(ArgReaderBody, ArgumentsThatAreNotAnObjectAreRefusedOnFirstRead) {
  for (const char* args : {"[1, 2]", "\"tier\"", "null"}) {
    SCOPED_TRACE(args);
    shell::Invoke invoke = call("set_tank_tier", args);
    ArgReader untouched(invoke);
    // The shape of the arguments is not looked at until a key is read.
    EXPECT_FALSE(untouched.failed());
    ArgReader reader(invoke);
    // Even an optional read fails here. Arguments that are null as a whole do not count as an
    // empty object, unlike a null under the key.
    EXPECT_FALSE(reader.optional_string("tier"));
    ASSERT_TRUE(reader.failed());
    EXPECT_EQ(reader.error().rfind("invalid argument `tier` for command set_tank_tier: the arguments are ", 0), 0u)
        << reader.error();
  }
}

TEST(ArgReaderBody, UnlistedKeysAreIgnored) {
  shell::Invoke invoke = call("set_water_tuning", R"({"key": "flow", "value": 1, "extra": [{"x": null}]})");
  ArgReader reader(invoke);
  EXPECT_EQ(reader.string("key"), "flow");
  // The page wrote 1 and the reader gives 1.0. The unknown "extra" and the null inside it are no
  // hindrance.
  EXPECT_EQ(reader.number("value"), 1.0);
  EXPECT_FALSE(reader.failed());
}

enum class Power { Saver, Balanced };

// Matches the names exactly, case included. An empty result is how the function says "unknown",
// and the reader turns that into its error.
std::optional<Power> parse_power(std::string_view name) {
  if (name == "saver") return Power::Saver;
  if (name == "balanced") return Power::Balanced;
  return std::nullopt;
}

TEST(ArgReaderEnumeration, NamesOutsideTheEnumerationAreRefused) {
  struct Case {
    const char* args;
    std::optional<Power> expected;
    const char* error;  // "" when accepted
  };
  // An unknown name and a value that is no string share one wording, taken from the phrase the
  // caller passes in. A missing key has its usual message, without that phrase.
  const Case cases[] = {
      {R"({"mode": "saver"})", Power::Saver, ""},
      {R"({"mode": "balanced"})", Power::Balanced, ""},
      {R"({"mode": "Saver"})", std::nullopt,
       "invalid argument `mode` for command set_power_mode: expected a power mode name, got \"Saver\""},
      {R"({"mode": 1})", std::nullopt,
       "invalid argument `mode` for command set_power_mode: expected a power mode name, got 1"},
      {"{}", std::nullopt, "command set_power_mode missing required argument `mode`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    shell::Invoke invoke = call("set_power_mode", c.args);
    ArgReader reader(invoke);
    EXPECT_EQ(reader.enumeration<Power>("mode", parse_power, "a power mode name"), c.expected);
    // Replaces the error by "" when the read succeeded, so one comparison covers accepted and
    // refused rows.
    EXPECT_EQ(reader.failed() ? reader.error() : std::string(), c.error);
  }

  // For an optional enumeration null is no value, so parse_power has nothing to refuse and the
  // reader does not fail.
  shell::Invoke none = call("set_power_mode", R"({"mode": null})");
  ArgReader optional(none);
  EXPECT_FALSE(optional.optional_enumeration<Power>("mode", parse_power, "a power mode name"));
  EXPECT_FALSE(optional.failed());
}

TEST(ArgReaderRecord, ReaderReasonReachesTheError) {
  // A record is read by a function of the caller, whose failure text becomes the reason. The
  // reader puts only the argument and the command in front, with no "expected" or "got".
  auto reader_fn = [](const Json& v) -> base::Result<std::string> {
    if (!v.is_object() || !v.contains("path")) return base::Result<std::string>::failure("`path` is missing");
    return v["path"].get<std::string>();
  };
  shell::Invoke good = call("cloud_request", R"({"request": {"path": "/a"}})");
  ArgReader ok(good);
  EXPECT_EQ(ok.record<std::string>("request", reader_fn), "/a");

  shell::Invoke bad = call("cloud_request", R"({"request": {}})");
  // "request" is present and an object, so the refusal comes from reader_fn and not from the
  // reader itself.
  ArgReader refused(bad);
  EXPECT_FALSE(refused.record<std::string>("request", reader_fn));
  EXPECT_EQ(refused.error(), "invalid argument `request` for command cloud_request: `path` is missing");
}

}  // namespace
