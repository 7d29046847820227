#include "core/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace zuvan::utf8 {
namespace {

TEST(Utf8, ValidityOfSequences) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {"\xC3\xA9", true},           // é
      {"\xE2\x82\xAC", true},       // €
      {"\xF0\x9F\x8E\xAC", true},   // 🎬
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xC3", false},              // cut short
      {"\xC0\xAF", false},          // overlong "/"
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // surrogate U+D800
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xFF", false},
      {"\x80", false},       // lone continuation
      {"a\xE2\x82", false},  // cut short at the end
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_valid(c.bytes), c.valid) << c.bytes;
}

TEST(Utf8, LossyFormReplacesEachMaximalInvalidSubpart) {
  // "\xE2\x82" is one cut-short sequence (one U+FFFD); "\xFF" and "\x80" are one each.
  EXPECT_EQ(to_valid("a\xE2\x82"
                     "b\xFF\x80"
                     "c"),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD\xEF\xBF\xBD"
            "c");
  EXPECT_EQ(to_valid("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");
}

}  // namespace
}  // namespace zuvan::utf8
