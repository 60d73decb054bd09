// The one reader of JSON records: stored records in object or field-order
// array form, member by kind, the first failure ending the reading.
#include "base/json_record.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using base::Json;
using base::JsonRecord;

// The default of 7 appears in no input text below, so a count of 7 in a result shows that the
// default was kept.
struct Pair {
  std::string name;
  std::uint64_t count = 7;
};

// Reads a Pair the way a stored record is read: open, take the members in turn, finish. The member
// calls need no check of their own, because the record remembers a failure and finish_record turns
// it into a failed result.
base::Result<Pair> read_pair(const Json& value) {
  // The 2 is the number of members the array form may have; a third one makes the array refused.
  auto record = JsonRecord::open(value, 2);
  if (!record) return base::Result<Pair>::failure(record.error());
  Pair out;
  // The index finds the member in an array and the name finds it in an object, so the indexes must
  // follow the stored field order.
  record->required(0, "name", base::read_string, out.name);
  record->defaulted(1, "count", base::read_uint64, out.count);
  return base::finish_record(*record, out);
}

TEST(JsonRecord, ObjectAndFieldOrderArrayFormsReadAlike) {
  struct Case {
    const char* text;
    std::string name;
    std::uint64_t count;
  };
  const Case cases[] = {
      {R"({"name": "koi", "count": 3})", "koi", 3},
      {R"({"count": 3, "name": "koi", "unknown": [1]})", "koi", 3},
      {R"(["koi", 3])", "koi", 3},
      {R"({"name": "koi"})", "koi", 7},  // absent: the default stays
      {R"(["koi"])", "koi", 7},          // missing trailing members are absent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto pair = read_pair(Json::parse(c.text));
    // This must be fatal, since reading the value of a failed result ends the whole test process.
    ASSERT_TRUE(pair.ok()) << pair.error();
    EXPECT_EQ(pair->name, c.name);
    EXPECT_EQ(pair->count, c.count);
  }
}

TEST(JsonRecord, RefusalsNameTheMember) {
  struct Case {
    const char* text;
    const char* error;
  };
  // A wrong kind is reported with the member and the value found, a missing member by its name
  // alone, and a fault of the whole record without a member.
  const Case cases[] = {
      {R"({"count": 3})", "missing `name`"},
      {R"([])", "missing `name`"},
      {R"({"name": 5})", "`name`: expected a string, got 5"},
      {R"({"name": "koi", "count": null})", "`count`: expected an integer from 0 to 18446744073709551615, got null"},
      {R"(["koi", 3, 4])", "more than 2 members in array form"},
      {R"("koi")", "expected an object or an array, got \"koi\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto pair = read_pair(Json::parse(c.text));
    ASSERT_FALSE(pair.ok());
    EXPECT_EQ(pair.error(), c.error);
  }
}

TEST(JsonRecord, TheFirstFailureEndsTheReading) {
  const Json value = Json::parse(R"({"a": "x", "b": 1, "c": 2})");
  // Opened as an object, the record lets members be looked up by name without an index.
  auto record = JsonRecord::of_object(value);
  int looked = 0;
  // Counts how often a value really reaches the reader, which the returned optionals alone would
  // not show.
  auto counting = [&](const Json& v) {
    ++looked;
    return base::read_uint64(v);
  };
  EXPECT_FALSE(record.required<std::uint64_t>("a", counting));
  // "b" holds a valid 1, yet the result is empty: after the failure at "a" the reader is not
  // called again, so looked stays at 1.
  EXPECT_FALSE(record.required<std::uint64_t>("b", counting));
  // An absent member would be a failure of its own, but it must not replace the first one, which
  // still names "a" below.
  EXPECT_FALSE(record.required<std::uint64_t>("missing", counting));
  EXPECT_EQ(looked, 1);
  ASSERT_TRUE(record.failed());
  EXPECT_EQ(record.refusal().member, "a");
  EXPECT_EQ(record.error(), "`a`: expected an integer from 0 to 18446744073709551615, got \"x\"");
}

TEST(JsonRecord, NullIsAbsentOnlyForOptionalMembers) {
  const Json value = Json::parse(R"({"v": null})");
  auto optional = JsonRecord::of_object(value);
  EXPECT_FALSE(optional.optional<bool>("v", base::read_boolean));
  EXPECT_FALSE(optional.failed());
  auto defaulted = JsonRecord::of_object(value);
  // A default stands in for an absent member, not for a null one: null reaches the reader as a
  // value of the wrong kind and fails the record.
  EXPECT_FALSE(defaulted.defaulted<bool>(0, "v", base::read_boolean));
  EXPECT_TRUE(defaulted.failed());
  auto required = JsonRecord::of_object(value);
  EXPECT_FALSE(required.required<bool>("v", base::read_boolean));
  ASSERT_TRUE(required.failed());
  // A refusal with a reason means that a value was there and was rejected, which tells a null
  // member from an absent one.
  EXPECT_TRUE(required.refusal().reason.has_value()) << "refused, not missing";
}

TEST(JsonRecordKinds, ListsAndNumberMapsNameTheirFaultyItem) {
  EXPECT_EQ(base::read_list<std::uint8_t>(Json::parse("[1, 2]"), base::read_uint8).value(),
            (std::vector<std::uint8_t>{1, 2}));
  // Items are counted from 0, so the 256 in second place is item 1.
  EXPECT_EQ(base::read_list<std::uint8_t>(Json::parse("[1, 256]"), base::read_uint8).error(),
            "item 1: expected an integer from 0 to 255, got 256");
  EXPECT_EQ(base::read_list<std::uint8_t>(Json::parse("{}"), base::read_uint8).error(),
            "expected a list, got an object");
  // 4294967295 is 2^32 - 1, the largest value that fits; one more is refused, not wrapped to 0.
  EXPECT_EQ(base::read_uint32(Json::parse("4294967295")).value(), 4294967295u);
  EXPECT_FALSE(base::read_uint32(Json::parse("4294967296")).ok());
  EXPECT_EQ(base::read_number_map(Json::parse(R"({"a": 1.5, "b": 0})")).value(),
            (std::map<std::string, double>{{"a", 1.5}, {"b", 0}}));
  // A faulty entry of a map is named by its key, not by a position.
  EXPECT_EQ(base::read_number_map(Json::parse(R"({"a": "1"})")).error(), "`a`: expected a number, got \"1\"");
  EXPECT_EQ(base::read_number_map(Json::parse("[]")).error(), "expected an object of numbers, got an array");
}

}  // namespace
