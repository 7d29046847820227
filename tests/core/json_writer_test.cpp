/*
 * Checks the JSON writer: how strings are escaped, the compact and pretty layouts, and the numbers
 * and absent values written through Writer. It also checks that text written in either style
 * parses back to an equal value.
 */
#include "core/json_writer.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/json_reader.h"

namespace zuvan::json {
namespace {

TEST(JsonWriter, EscapesOnlyWhatJsonRequires) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Only the quote, the backslash and bytes below 0x20 are escaped, using short forms where JSON
  // has them. Slash, 0x7f and valid UTF-8 pass through, and a byte that is not UTF-8 becomes the
  // replacement sequence shown.
  const Case cases[] = {
      {"plain / slash", "\"plain / slash\""},
      {"q\"b\\", "\"q\\\"b\\\\\""},
      {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {std::string("\x01\x1f\0", 3), "\"\\u0001\\u001f\\u0000\""},
      {"\x7f \xC3\xA9 \xF0\x9F\x8E\xAC", "\"\x7f \xC3\xA9 \xF0\x9F\x8E\xAC\""},
      {"bad \xFF end", "\"bad \xEF\xBF\xBD end\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(to_string_literal(c.in), c.out) << c.in;
}

// The pretty layout indents by two spaces per level and puts ": " after each key. Empty containers
// stay as {} and [] on one line.
TEST(JsonWriter, CompactAndPrettyLayouts) {
  const auto v = parse(R"({"a":{"b":[1,2.5,null],"e":{},"f":[]},"c":"x"})");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(to_json(*v), R"({"a":{"b":[1,2.5,null],"e":{},"f":[]},"c":"x"})");
  EXPECT_EQ(to_json(*v, Style::Pretty),
            "{\n"
            "  \"a\": {\n"
            "    \"b\": [\n"
            "      1,\n"
            "      2.5,\n"
            "      null\n"
            "    ],\n"
            "    \"e\": {},\n"
            "    \"f\": []\n"
            "  },\n"
            "  \"c\": \"x\"\n"
            "}");
}

TEST(JsonWriter, NumbersAndAbsentValues) {
  Writer w;
  w.begin_array();
  w.number(100);
  w.number(std::numeric_limits<double>::infinity());
  w.number(std::numeric_limits<double>::quiet_NaN());
  w.integer(INT64_MIN);
  w.unsigned_integer(UINT64_MAX);
  w.optional(std::optional<int>(), [](Writer& out, int i) { out.integer(i); });
  w.optional(std::optional<int>(7), [](Writer& out, int i) { out.integer(i); });
  w.end_array();
  // Whole doubles keep a `.0`. Infinity and NaN become null because JSON has no form for them, and
  // an empty optional becomes null without calling the function.
  EXPECT_EQ(w.text(), "[100.0,null,null,-9223372036854775808,18446744073709551615,null,7]");
}

TEST(JsonWriter, WrittenValuesReadBackEqual) {
  // Duplicate keys, empty keys, a control character and doubles such as 0.1 must all survive both
  // styles unchanged.
  const char* text = R"({"k":[true,false,null,-3,1e300,0.1,"\u0001é"],"dup":1,"dup":2,"":{"":[]}})";
  const auto v = parse(text);
  ASSERT_TRUE(v.ok());
  for (Style style : {Style::Compact, Style::Pretty}) {
    const auto back = parse(to_json(*v, style));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, *v);
  }
}

}  // namespace
}  // namespace zuvan::json
