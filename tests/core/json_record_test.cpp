/*
 * Checks three things: how JSON values are described in error texts, how integers are read into
 * 32- and 64-bit fields, and how record tables tie a struct's members to keys. A RecordShape holds
 * one entry per member, built with field, record_field or list_field, and may carry a rule.
 * write_record and read_record both walk the same table, and keep_in_range applies the table's
 * rules to a struct already in memory. Point appears inside Shape both as an optional member and
 * as a list, so nested tables and both layouts are covered.
 */
#include "core/json_record.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/json_reader.h"

namespace zuvan::json {
namespace {

// A text that fails to parse records a test failure and yields a default Value, so the calling
// test still runs to its end.
Value parsed(const char* text) {
  auto v = parse(text);
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? std::move(v).value() : Value();
}

// Integers and strings show their text as written, floats keep the `.0` or exponent form they were
// written in, and containers are named only by their kind.
TEST(JsonRecord, DescribesFoundValues) {
  struct Case {
    const char* json;
    const char* found;
  };
  const Case cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"-3", "integer `-3`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"225.0", "floating point `225.0`"},
      {"2.5e-7", "floating point `2.5e-7`"},
      {"\"80\"", "string \"80\""},
      {"[1]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(describe(parsed(c.json)), c.found) << c.json;
}

TEST(JsonRecord, IntegerMembersKeepToTheirRange) {
  struct Case {
    const char* json;
    const char* i32;  // value or error text
    const char* u32;
    const char* u64;
  };
  // The rows sit at the ends of each range: 2147483647 and 4294967295 are the largest i32 and u32,
  // so one more is refused. An integer out of range gives `invalid value`; a float or string gives
  // `invalid type`, even the whole number 225.0.
  const Case cases[] = {
      {"-2147483648", "-2147483648", "invalid value: integer `-2147483648`, expected u32",
       "invalid value: integer `-2147483648`, expected u64"},
      {"2147483647", "2147483647", "2147483647", "2147483647"},
      {"2147483648", "invalid value: integer `2147483648`, expected i32", "2147483648",
       "2147483648"},
      {"4294967295", "invalid value: integer `4294967295`, expected i32", "4294967295",
       "4294967295"},
      {"4294967296", "invalid value: integer `4294967296`, expected i32",
       "invalid value: integer `4294967296`, expected u32", "4294967296"},
      {"18446744073709551615", "invalid value: integer `18446744073709551615`, expected i32",
       "invalid value: integer `18446744073709551615`, expected u32", "18446744073709551615"},
      {"-1", "-1", "invalid value: integer `-1`, expected u32",
       "invalid value: integer `-1`, expected u64"},
      {"225.0", "invalid type: floating point `225.0`, expected i32",
       "invalid type: floating point `225.0`, expected u32",
       "invalid type: floating point `225.0`, expected u64"},
      {"\"5\"", "invalid type: string \"5\", expected i32",
       "invalid type: string \"5\", expected u32", "invalid type: string \"5\", expected u64"},
  };
  for (const auto& c : cases) {
    const Value v = parsed(c.json);
    const auto i = read_i32(v);
    EXPECT_EQ(i.ok() ? std::to_string(*i) : i.error(), c.i32) << c.json;
    const auto u = read_u32(v);
    EXPECT_EQ(u.ok() ? std::to_string(*u) : u.error(), c.u32) << c.json;
    const auto u64 = read_u64(v);
    EXPECT_EQ(u64.ok() ? std::to_string(*u64) : u64.error(), c.u64) << c.json;
  }
}

// A small record with every kind of field a table holds.
struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Point&) const = default;
};

// Serves as the Valid rule of `at`: keep_in_range drops a point for which this returns false and
// leaves `at` empty. The read in TablesWriteWhatTheyRead gives {3, -4} back unchanged.
bool inside(const Point& p) {
  return p.x >= 0 && p.y >= 0;
}

// With Case::Ignore, a shade that matches an entry in any letter case is replaced by the entry's
// spelling. Any other text goes back to the field's default.
constexpr std::array<std::string_view, 2> kShades = {"#ABCDEF", "none"};

struct Shape {
  std::string name = "dot";
  std::string shade = "none";
  double size = 1;
  std::optional<std::uint64_t> id{};
  std::optional<Point> at{};
  std::vector<Point> trail{};  // written only
  bool operator==(const Shape&) const = default;
};

// The `true` marks both coordinates as required, which is why reading {"at":{"x":1}} fails with
// `missing field y`.
constexpr RecordShape<Point, 2> kPointShape{
    "struct Point", {{field<&Point::x>("x", true), field<&Point::y>("y", true)}}};

// Clamp{0.5, 10, 4} holds size between 0.5 and 10 and rounds it to quarters, so 2.125 becomes
// 2.25. Layout::Array writes each trail point as [x,y], while `at` is written as an object.
constexpr RecordShape<Shape, 6> kShapeShape{
    "struct Shape",
    {{
        field<&Shape::name>("name"),
        field<&Shape::shade, OneOf<kShades, Case::Ignore>{}>("shade"),
        field<&Shape::size, Clamp{0.5, 10, 4}>("size"),
        field<&Shape::id>("id"),
        record_field<&Shape::at, kPointShape, Valid<inside>{}>("at"),
        list_field<&Shape::trail, kPointShape, Layout::Array>("trail"),
    }}};

std::string written(const Shape& s) {
  Writer out;
  write_record(out, s, kShapeShape);
  return out.take();
}

TEST(JsonRecord, TablesWriteWhatTheyRead) {
  Shape s;
  // The largest u64 checks that the id is written and read back without loss. A size of 1 is
  // written as 1.0, which reads back as a float.
  s.id = 18446744073709551615u;
  s.at = Point{3, -4};
  s.trail = {{1, 2}, {-3, 4}};
  const std::string text = written(s);
  EXPECT_EQ(text, R"({"name":"dot","shade":"none","size":1.0,"id":18446744073709551615,)"
                  R"("at":{"x":3,"y":-4},"trail":[[1,2],[-3,4]]})");
  // Empty optionals are written as null and an empty list as [], so every key appears even when
  // nothing is set.
  EXPECT_EQ(written(Shape{}),
            R"({"name":"dot","shade":"none","size":1.0,"id":null,"at":null,"trail":[]})");

  // A field that is only written is skipped when read, like any unknown key.
  const auto back = read_record(parsed(text.c_str()), Form::Text, kShapeShape, Shape{});
  ASSERT_TRUE(back.ok()) << back.error();
  Shape expected = s;
  expected.trail.clear();
  EXPECT_EQ(*back, expected);

  const auto nested_error =
      read_record(parsed(R"({"at":{"x":1}})"), Form::Text, kShapeShape, Shape{});
  // A nested table's error is passed up unchanged, without naming the outer key `at`.
  EXPECT_EQ(nested_error.error(), "missing field `y`");
}

TEST(JsonRecord, RulesReplaceWhatTheyCannotUse) {
  struct Case {
    const char* what;
    Shape in;
    Shape out;
  };
  const Case cases[] = {
      {"defaults", Shape{}, Shape{}},
      {"shade in the list's spelling", Shape{.shade = "#abcdEF"}, Shape{.shade = "#ABCDEF"}},
      {"shade not listed", Shape{.shade = "#ABCDE"}, Shape{}},
      {"size over", Shape{.size = 11}, Shape{.size = 10}},
      {"size under", Shape{.size = -1}, Shape{.size = 0.5}},
      {"size in quarters", Shape{.size = 2.125}, Shape{.size = 2.25}},
      {"size not finite", Shape{.size = std::nan("")}, Shape{}},
      {"usable point kept", Shape{.at = Point{0, 0}}, Shape{.at = Point{0, 0}}},
      {"unusable point dropped", Shape{.at = Point{0, -1}}, Shape{}},
      {"other members untouched", Shape{.name = "any text"}, Shape{.name = "any text"}},
  };
  // keep_in_range changes the struct in place. A value a rule cannot use becomes the member's
  // default, except that a finite size outside its bounds moves to the nearest bound. name has no
  // rule, so it is left alone.
  for (const auto& c : cases) {
    Shape s = c.in;
    keep_in_range(s, kShapeShape);
    EXPECT_EQ(s, c.out) << c.what;
  }
}

}  // namespace
}  // namespace zuvan::json
