/*
 * Each factory starts from a default (null) Value and sets only the kind and that kind's field, so
 * every other field keeps its default. Integers are held as a sign flag plus a 64-bit magnitude.
 * find returns the first member with the key, scanning in stored order. Equality checks the kind
 * first, then compares only the field that kind uses.
 */
#include "core/json_value.h"

namespace zuvan::json {

Value Value::boolean(bool b) {
  Value v;
  v.kind_ = Kind::Bool;
  v.bool_ = b;
  return v;
}

Value Value::integer(std::int64_t i) {
  Value v;
  v.kind_ = Kind::Int;
  v.int_.negative = i < 0;
  // Magnitude of a negative value without overflowing at INT64_MIN.
  v.int_.magnitude =
      i < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(i) : static_cast<std::uint64_t>(i);
  return v;
}

Value Value::unsigned_integer(std::uint64_t u) {
  Value v;
  v.kind_ = Kind::Int;
  // negative stays false, so any uint64 value, including 2^64-1, is held as a non-negative
  // magnitude.
  v.int_.magnitude = u;
  return v;
}

Value Value::floating(double d, bool exact) {
  Value v;
  v.kind_ = Kind::Float;
  v.float_ = d;
  v.exact_ = exact;
  return v;
}

Value Value::string(std::string s) {
  Value v;
  v.kind_ = Kind::String;
  v.string_ = std::move(s);
  return v;
}

Value Value::array(std::vector<Value> items) {
  Value v;
  v.kind_ = Kind::Array;
  v.items_ = std::move(items);
  return v;
}

Value Value::object(std::vector<Member> members) {
  Value v;
  v.kind_ = Kind::Object;
  v.members_ = std::move(members);
  return v;
}

double Value::number_as_double() const {
  if (kind_ == Kind::Float) return float_;
  // The magnitude is converted before the sign is applied, so INT64_MIN becomes exactly
  // -9223372036854775808.0. Larger magnitudes round to the nearest double.
  const auto m = static_cast<double>(int_.magnitude);
  return int_.negative ? -m : m;
}

const Value* Value::find(std::string_view key) const {
  if (kind_ != Kind::Object) return nullptr;
  for (const auto& [k, v] : members_) {
    if (k == key) return &v;
  }
  return nullptr;
}

bool operator==(const Value& a, const Value& b) {
  // An Int and a Float are never equal, even for the same number: integer(2) differs from
  // floating(2.0).
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case Kind::Null:
      return true;
    case Kind::Bool:
      return a.bool_ == b.bool_;
    case Kind::Int:
      return a.int_.negative == b.int_.negative && a.int_.magnitude == b.int_.magnitude;
    case Kind::Float:
      // exact_ is not compared, so two Floats holding the same double are equal.
      return a.float_ == b.float_;
    case Kind::String:
      return a.string_ == b.string_;
    case Kind::Array:
      return a.items_ == b.items_;
    case Kind::Object:
      // Members compare pairwise in order, so the same members in another order are unequal.
      return a.members_ == b.members_;
  }
  return false;
}

}  // namespace zuvan::json
