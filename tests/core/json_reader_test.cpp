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

// Every value counts toward the bound, containers too; beyond it the text is refused.
TEST(JsonReader, RefusesMoreValuesThanItsBound) {
  const std::string text = R"({"a":[1,"two",null],"b":{}})";  // 6 values
  EXPECT_TRUE(parse(text, 6).ok());
  const auto refused = parse(text, 5);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "more than 5 values");
  // An error repeats a few hundred bytes of the token it stopped in, not all of it.
  const auto bad = parse("\"" + std::string(1 << 20, 'x') + "\\q\"");
  ASSERT_FALSE(bad.ok());
  EXPECT_LT(bad.error().size(), 400u) << bad.error().substr(0, 100);
}

// The members of the outermost object read whole before reading stopped.
TEST(JsonReader, GivesTheMembersReadBeforeAFault) {
  struct Case {
    std::string text;
    std::size_t max_values;
    std::string keys;  // of the members given, in order
  };
  const std::string deep = std::string(129, '[') + std::string(129, ']');
  const Case cases[] = {
      {R"({"id":1,"cmd":"x"})", 100, "id cmd"},
      {R"({"id":1,"args":)" + deep + "}", 1000, "id"},
      {R"({"id":1,"cmd":"x","args":[1,2,3,4]})", 4, "id cmd"},
      {R"({"id":1,"cmd":"x" "args"})", 100, "id cmd"},
      {R"({"id":1,"cmd":"x"} trailing)", 100, "id cmd"},
      {R"({"id":{"inner":[1,2]},"bad":})", 100, "id"},
      {R"([{"id":1},2,)", 100, ""},
      {"{\"id\":1,\"p\":\"\xff\"}", 100, ""},  // not UTF-8: not read at all
      {"", 100, ""},
  };
  for (const auto& c : cases) {
    std::string keys;
    for (const auto& [key, value] : members_read(c.text, c.max_values))
      keys += (keys.empty() ? "" : " ") + key;
    EXPECT_EQ(keys, c.keys) << c.text.substr(0, 60);
  }
  const auto members = members_read(R"({"id":{"inner":[1,2]},"bad":})", 100);
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].second.find("inner")->items().size(), 2u);
}

}  // namespace
}  // namespace zuvan::json
