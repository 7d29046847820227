// Number formatting and reading for every text the program writes or reads: JSON, engine
// options, tool command lines. Everything goes through std::to_chars / std::from_chars, which
// ignore the locale (the engine needs LC_NUMERIC "C", and a locale must never change a
// number's text).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace zuvan::numbers {

// The JSON form of a double: the shortest decimal text that reads back as the same value;
// whole values carry ".0" (100.0, -0.0); magnitudes from 1e-5 up to below 1e16 are written
// without an exponent, others as "1.5e20" / "1e-7". A non-finite value gives no text (the
// JSON writer writes null).
std::optional<std::string> json_double(double value);

// Engine option numbers: the shortest decimal text that reads back as the same value, never
// with an exponent, whole values without a fraction part (100, 1.25, 0.0001). A non-finite
// value gives "0"; -0 gives "0".
std::string plain_decimal(double value);

// Fixed notation with exactly `digits` digits after the point, correctly rounded (a tie of
// the exact binary value goes to the even digit): 7 with 3 digits gives "7.000", 12.3456
// gives "12.346"; never an exponent. A non-finite value counts as 0, and a value that rounds
// to zero has no minus sign.
std::string fixed_decimals(double value, int digits);

// Decimal text of an integer.
std::string integer(std::int64_t value);
std::string integer(std::uint64_t value);

// Nearest integer, halves away from zero (2.5 gives 3, -2.5 gives -3), as a double.
inline double round_half_away(double value) {
  return std::round(value);
}

// Clamp to [lo, hi], both ends included: first the larger of lo and the value, then the
// smaller of hi and that. NaN comes out as lo.
inline double clamp(double value, double lo, double hi) {
  const double at_least = value > lo ? value : lo;
  return at_least < hi ? at_least : hi;
}

// Double to integer without undefined behaviour: values beyond the target's range give its
// nearest end; NaN gives `nan_value`.
template <class Int>
Int saturating_cast(double value, Int nan_value = 0) {
  static_assert(std::is_integral_v<Int>);
  if (std::isnan(value)) return nan_value;
  constexpr auto lo = std::numeric_limits<Int>::min();
  constexpr auto hi = std::numeric_limits<Int>::max();
  if (value <= static_cast<double>(lo)) return lo;
  // static_cast<double>(hi) may round up to 2^N, which is already out of range.
  if (value >= static_cast<double>(hi)) return hi;
  return static_cast<Int>(value);
}

// The whole text as a number (an optional leading "+" is allowed); other leading or trailing
// characters, or a value out of range, give none. parse_double also takes "inf" and "nan",
// and a number too small for a double is zero (with its sign), as IEEE rounding gives.
std::optional<double> parse_double(std::string_view text);
std::optional<std::int64_t> parse_int(std::string_view text);
// Hexadecimal digits alone, either letter case (no sign, no "0x").
std::optional<std::uint32_t> parse_hex(std::string_view text);

}  // namespace zuvan::numbers
