/*
 * These tests pin down how doubles become text and how text becomes numbers. JSON text uses the
 * shortest digits that read back as the same double, and at least one fraction digit on whole
 * values. It switches to an exponent only far from one. The plain and fixed forms never use an
 * exponent, and they turn signed zero and non-finite values into zero. The tests also cover
 * float-to-integer casts that stop at the type's limits, rounding, clamping, and parsers that
 * accept only the whole text.
 */
#include "core/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>

namespace zuvan::numbers {
namespace {

// The cases show where the exponent form begins: 1e15 is still written out but 1e16 is not, and
// 0.00001 is written out but 0.000001 is not. Exponents carry no plus sign and no leading zeros.
TEST(JsonDouble, FormsOfCommonValues) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {5, "5.0"},
      {100, "100.0"},
      {0.1, "0.1"},
      {1.25, "1.25"},
      {-2.5, "-2.5"},
      {100000, "100000.0"},
      {123456789012345.0, "123456789012345.0"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1.5e20, "1.5e20"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {1.2345e-7, "1.2345e-7"},
      {1.0 / 3.0, "0.3333333333333333"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
  };
  for (const auto& c : cases) {
    // value_or turns a missing text into "none", so a failure prints a mismatch instead of
    // dereferencing an empty optional.
    EXPECT_EQ(json_double(c.value).value_or("none"), c.text) << c.text;
  }
}

TEST(PlainDecimal, NoExponentAndNoFractionOnWholeValues) {
  struct Case {
    double value;
    const char* text;
  };
  // Negative zero and NaN both come out as a bare "0" with no sign.
  const Case cases[] = {
      {100, "100"},
      {1.25, "1.25"},
      {0, "0"},
      {-0.0, "0"},
      {1e20, "100000000000000000000"},
      {0.0001, "0.0001"},
      {1e-7, "0.0000001"},
      {-2.5, "-2.5"},
      {1.13, "1.13"},
      {std::nan(""), "0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(plain_decimal(c.value), c.text) << c.text;
}

TEST(FixedDecimals, ExactDigitCountWithoutExponent) {
  struct Case {
    double value;
    int digits;
    const char* text;
  };
  const Case cases[] = {
      {7, 3, "7.000"},
      {12.5, 3, "12.500"},
      {12.3456, 3, "12.346"},
      {0.0004, 3, "0.000"},
      {-0.0004, 3, "0.000"},
      {-0.0, 3, "0.000"},
      {-1.5, 3, "-1.500"},
      {1e20, 3, "100000000000000000000.000"},
      {std::numeric_limits<double>::infinity(), 3, "0.000"},
      {std::nan(""), 3, "0.000"},
      {2.5, 0, "2"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fixed_decimals(c.value, c.digits), c.text) << c.text;
  // The largest double has 309 integer digits, and the point plus three fraction digits makes 313
  // characters.
  EXPECT_EQ(fixed_decimals(std::numeric_limits<double>::max(), 3).size(), 309u + 4u);
}

// JSON has no form for infinities or NaN, so these values give an empty optional.
TEST(JsonDouble, NonFiniteHasNoText) {
  EXPECT_FALSE(json_double(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(json_double(-std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(json_double(std::numeric_limits<double>::quiet_NaN()));
}

TEST(JsonDouble, EveryTextReadsBackAsTheSameDouble) {
  // The fixed seed makes the 20000 random bit patterns the same on every run. The patterns span
  // every exponent, subnormals included.
  std::mt19937_64 rng(12345);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t bits = rng();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    // Patterns with the all-ones exponent are infinities or NaNs, which have no JSON text.
    if (!std::isfinite(value)) continue;
    const auto text = json_double(value);
    ASSERT_TRUE(text);
    const auto back = parse_double(*text);
    ASSERT_TRUE(back) << *text;
    // memcmp compares the bits, so 0.0 read back for -0.0 fails here, though == would pass it.
    EXPECT_EQ(std::memcmp(&*back, &value, sizeof value), 0) << *text;
  }
}

TEST(SaturatingCast, EndsOfTheRangeAndNan) {
  EXPECT_EQ(saturating_cast<std::int32_t>(3e9), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(saturating_cast<std::int32_t>(-3e9), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(saturating_cast<std::int64_t>(9.3e18), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(saturating_cast<std::uint32_t>(-1.0), 0u);
  // Values in range are cut toward zero: -7.9 gives -7, not -8.
  EXPECT_EQ(saturating_cast<std::int32_t>(-7.9), -7);
  // The second argument is what NaN gives. Infinity saturates like any too-large value.
  EXPECT_EQ(saturating_cast<std::int32_t>(std::nan(""), -1), -1);
  EXPECT_EQ(saturating_cast<std::int64_t>(std::numeric_limits<double>::infinity()),
            std::numeric_limits<std::int64_t>::max());
}

TEST(RoundAndClamp, HalvesAwayFromZeroAndInclusiveEnds) {
  EXPECT_EQ(round_half_away(2.5), 3);
  EXPECT_EQ(round_half_away(-2.5), -3);
  // This is the largest double below 0.5. Adding 0.5 to it rounds to exactly 1.0 in double
  // arithmetic, so getting 0 shows the rounding does not rely on x + 0.5.
  EXPECT_EQ(round_half_away(0.49999999999999994), 0);
  EXPECT_EQ(clamp(5, 0, 10), 5);
  EXPECT_EQ(clamp(-1, 0, 10), 0);
  EXPECT_EQ(clamp(11, 0, 10), 10);
  // NaN clamps to the lower end.
  EXPECT_EQ(clamp(std::nan(""), 0, 10), 0);
}

TEST(Parse, WholeTextOnly) {
  EXPECT_EQ(parse_int("42"), 42);
  EXPECT_EQ(parse_int("+42"), 42);
  EXPECT_EQ(parse_int("-42"), -42);
  EXPECT_FALSE(parse_int("+-42"));
  EXPECT_FALSE(parse_int("42 "));
  EXPECT_FALSE(parse_int(""));
  // A value too large for the integer type gives no result rather than a wrapped one.
  EXPECT_FALSE(parse_int("99999999999999999999"));
  EXPECT_EQ(parse_hex("dc80"), 0xDC80u);
  EXPECT_EQ(parse_hex("DC80"), 0xDC80u);
  EXPECT_FALSE(parse_hex("+dc80"));
  EXPECT_FALSE(parse_hex("-1"));
  // Hex parsing takes bare digits only, with no "0x" prefix and no sign.
  EXPECT_FALSE(parse_hex("0xdc80"));
  EXPECT_FALSE(parse_hex("dc8g"));
  EXPECT_FALSE(parse_hex(""));
  EXPECT_EQ(parse_double("2.5"), 2.5);
  EXPECT_EQ(parse_double("1e3"), 1000);
  EXPECT_FALSE(parse_double("2,5"));
  EXPECT_FALSE(parse_double("0x10"));
  // Beyond the range: too large is none, too small is zero with its sign.
  struct Case {
    std::string text;
    std::optional<double> value;
  };
  // "2e-324" is below half of the smallest subnormal (about 4.9e-324), so it rounds to zero.
  // "1000e-326" lands on the subnormal 1e-323. An exponent too long for any integer still only
  // means zero.
  const Case cases[] = {
      {"1e400", std::nullopt},
      {"-1e400", std::nullopt},
      {"1" + std::string(400, '0'), std::nullopt},
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      {"2e-324", 0.0},
      {"0.0000001e-320", 0.0},
      {"1e-99999999999999999999", 0.0},
      {"1000e-326", 1e-323},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_double(c.text);
    EXPECT_EQ(parsed, c.value) << c.text;
    if (parsed && c.value) {
      // Signs are checked apart from the value because 0.0 and -0.0 compare equal.
      EXPECT_EQ(std::signbit(*parsed), std::signbit(*c.value)) << c.text;
    }
  }
}

}  // namespace
}  // namespace zuvan::numbers
