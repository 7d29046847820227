#include "core/json_record.h"

#include <gtest/gtest.h>

#include "core/json_reader.h"

namespace zuvan::json {
namespace {

Value parsed(const char* text) {
  auto v = parse(text);
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? std::move(v).value() : Value();
}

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
  };
  const Case cases[] = {
      {"-2147483648", "-2147483648", "invalid value: integer `-2147483648`, expected u32"},
      {"2147483647", "2147483647", "2147483647"},
      {"2147483648", "invalid value: integer `2147483648`, expected i32", "2147483648"},
      {"4294967295", "invalid value: integer `4294967295`, expected i32", "4294967295"},
      {"4294967296", "invalid value: integer `4294967296`, expected i32",
       "invalid value: integer `4294967296`, expected u32"},
      {"-1", "-1", "invalid value: integer `-1`, expected u32"},
      {"225.0", "invalid type: floating point `225.0`, expected i32",
       "invalid type: floating point `225.0`, expected u32"},
      {"\"5\"", "invalid type: string \"5\", expected i32",
       "invalid type: string \"5\", expected u32"},
  };
  for (const auto& c : cases) {
    const Value v = parsed(c.json);
    const auto i = read_i32(v);
    EXPECT_EQ(i.ok() ? std::to_string(*i) : i.error(), c.i32) << c.json;
    const auto u = read_u32(v);
    EXPECT_EQ(u.ok() ? std::to_string(*u) : u.error(), c.u32) << c.json;
  }
}

}  // namespace
}  // namespace zuvan::json
