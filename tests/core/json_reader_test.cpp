#include "core/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace zuvan::json {
namespace {

TEST(JsonReader, RefusesWhatALenientParserWouldAccept) {
  const std::string cases[] = {
      "",
      "   ",
      "\xEF\xBB\xBF{}",            // byte-order mark
      std::string("{}\0", 3),      // NUL after the value
      std::string("\"a\0b\"", 5),  // NUL inside a string
      "{} {}",                     // a second value
      "{}x",
      "\"\xC3\"",  // not UTF-8
      "[1,]",
      "{\"a\":1,}",
      "// comment\n{}",
      "NaN",
      "1e400",  // too large for a double
      "-1e400",
      "01",
      "'single'",
      "\"\\ud800\"",    // lone surrogate escape
      "\"tab\there\"",  // raw control character
      std::string(129, '[') + std::string(129, ']'),
  };
  for (const auto& text : cases)
    EXPECT_FALSE(parse(text).ok()) << text;
}

TEST(JsonReader, AcceptsStandardJsonWithSurroundingWhitespace) {
  const std::string cases[] = {
      " \t\r\n{} \t\r\n",
      "[]",
      "null",
      "true",
      "-0",
      "1.5e-3",
      "\"\\u00e9\\ud83c\\udfac\"",
      std::string(128, '[') + std::string(128, ']'),
  };
  for (const auto& text : cases)
    EXPECT_TRUE(parse(text).ok()) << text;
}

TEST(JsonReader, KeepsDuplicateMembersInTextOrder) {
  const auto v = parse(R"({"b": 1, "a": 2, "b": 3})");
  ASSERT_TRUE(v.ok()) << v.error();
  ASSERT_EQ(v->members().size(), 3u);
  EXPECT_EQ(v->members()[0].first, "b");
  EXPECT_EQ(v->members()[1].first, "a");
  EXPECT_EQ(v->members()[2].first, "b");
  EXPECT_EQ(v->members()[2].second, Value::integer(3));
}

TEST(JsonReader, KeepsIntegersApartFromFloats) {
  const auto v = parse(R"([225, 225.0, 2e2, -9223372036854775808, 18446744073709551615,
                           18446744073709551616])");
  ASSERT_TRUE(v.ok()) << v.error();
  const auto& items = v->items();
  EXPECT_EQ(items[0].kind(), Kind::Int);
  EXPECT_EQ(items[1].kind(), Kind::Float);
  EXPECT_EQ(items[2].kind(), Kind::Float);
  EXPECT_EQ(items[3], Value::integer(INT64_MIN));
  EXPECT_EQ(items[4], Value::unsigned_integer(UINT64_MAX));
  EXPECT_EQ(items[5].kind(), Kind::Float);  // beyond 64 bits: the nearest double
  EXPECT_EQ(items[5].as_float(), 18446744073709551616.0);
}

TEST(JsonReader, UnescapesStrings) {
  const auto v = parse(R"("q\"b\\s\/n\n\u00e9")");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->as_string(), "q\"b\\s/n\n\xC3\xA9");
}

}  // namespace
}  // namespace zuvan::json
