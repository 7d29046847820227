/*
 * Builds the error texts and the typed reads that record readers use on parsed JSON values. Each
 * read checks the value's kind first and answers invalid_type, which names what was found through
 * describe; integer reads then check sign and magnitude against the target type and answer
 * invalid_value when it does not fit. field_error puts the member's name before an error's text
 * unless names are Unnamed. Clamp pulls a double into its range and onto its step, and describe
 * writes those bounds out as a JSON object.
 */
#include "core/json_record.h"

#include <cmath>
#include <limits>

#include "core/numbers.h"
#include "core/text.h"

namespace zuvan::json {

namespace {

constexpr std::size_t kDescribedStringBytes = 200;

}  // namespace

std::string describe(const Value& v) {
  switch (v.kind()) {
    case Kind::Null:
      return "null";
    case Kind::Bool:
      return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::Int: {
      const auto& i = v.as_integer();
      return std::string("integer `") + (i.negative ? "-" : "") + numbers::integer(i.magnitude) +
             "`";
    }
    case Kind::Float:
      return "floating point `" + numbers::json_double(v.as_float()).value_or("null") + "`";
    case Kind::String:
      // A value of megabytes is not repeated whole.
      return "string \"" + shortened(v.as_string(), kDescribedStringBytes) + "\"";
    case Kind::Array:
      return "sequence";
    case Kind::Object:
      return "map";
  }
  // Reached only when the kind is none of the cases above.
  return "null";
}

Error invalid_type(const Value& found, std::string_view what) {
  return error("invalid type: " + describe(found) + ", expected " + std::string(what));
}

Error invalid_value(const Value& found, std::string_view what) {
  return error("invalid value: " + describe(found) + ", expected " + std::string(what));
}

Error invalid_length(std::size_t n, std::string_view what) {
  return error("invalid length " + numbers::integer(static_cast<std::uint64_t>(n)) + ", expected " +
               std::string(what));
}

Error missing_field(std::string_view key) {
  return error("missing field `" + std::string(key) + "`");
}

Error duplicate_field(std::string_view key) {
  return error("duplicate field `" + std::string(key) + "`");
}

Error field_error(std::string_view key, FieldNames names, Error e) {
  if (names == FieldNames::Unnamed) return e;
  e.text = "`" + std::string(key) + "`: " + e.text;
  return e;
}

Result<double> read_f64(const Value& v) {
  if (v.kind() != Kind::Int && v.kind() != Kind::Float) return invalid_type(v, "f64");
  return v.number_as_double();
}

Result<bool> read_bool(const Value& v) {
  if (v.kind() != Kind::Bool) return invalid_type(v, "a boolean");
  return v.as_bool();
}

Result<std::string> read_string(const Value& v) {
  if (v.kind() != Kind::String) return invalid_type(v, "a string");
  return v.as_string();
}

namespace {

// A JSON integer within [lo, hi], given as sign and magnitude.
template <class Int>
Result<Int> read_integer(const Value& v, std::string_view what) {
  if (v.kind() != Kind::Int) return invalid_type(v, what);
  const auto& i = v.as_integer();
  // The magnitude of Int's minimum, computed in unsigned arithmetic: for int32 the cast gives 2^64
  // - 2^31, and subtracting that from 0 gives 2147483648; for an unsigned Int the minimum is 0, so
  // this is 0.
  constexpr auto lo_magnitude =
      std::uint64_t{0} - static_cast<std::uint64_t>(std::numeric_limits<Int>::min());
  constexpr auto hi = static_cast<std::uint64_t>(std::numeric_limits<Int>::max());
  if (i.negative) {
    if (std::numeric_limits<Int>::min() == 0 || i.magnitude > lo_magnitude) {
      return invalid_value(v, what);
    }
    // Negating in unsigned arithmetic and then casting wraps to the negative value: a magnitude of
    // 5 becomes 2^64 - 5, which casts to -5.
    return static_cast<Int>(std::uint64_t{0} - i.magnitude);
  }
  if (i.magnitude > hi) return invalid_value(v, what);
  return static_cast<Int>(i.magnitude);
}

}  // namespace

Result<std::int32_t> read_i32(const Value& v) {
  return read_integer<std::int32_t>(v, "i32");
}
Result<std::uint32_t> read_u32(const Value& v) {
  return read_integer<std::uint32_t>(v, "u32");
}
Result<std::uint64_t> read_u64(const Value& v) {
  return read_integer<std::uint64_t>(v, "u64");
}

void Clamp::apply(double& value, double fallback) const {
  if (!std::isfinite(value)) {
    value = fallback;
    return;
  }
  // Clamps first and then rounds to the nearest step: with lo 0, hi 10 and 4 steps per unit, 3.1
  // becomes 12.4, rounds to 12, and ends as 3.0. A non-finite value takes the fallback as given,
  // without clamping or rounding.
  value = numbers::round_half_away(numbers::clamp(value, lo, hi) * steps_per_unit) / steps_per_unit;
}

void Clamp::describe(Writer& out) const {
  out.begin_object();
  out.key("min");
  out.number(lo);
  out.key("max");
  out.number(hi);
  out.key("step");
  // The step is written as a size rather than a count: 4 steps per unit give 0.25.
  out.number(1 / steps_per_unit);
  out.end_object();
}

}  // namespace zuvan::json
