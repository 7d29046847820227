// A parsed JSON value that keeps what a strict reader must see: integers apart from
// floating-point numbers, and object members in text order with duplicates kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zuvan::json {

enum class Kind { Null, Bool, Int, Float, String, Array, Object };

class Value;
using Member = std::pair<std::string, Value>;

class Value {
 public:
  // Integers keep their sign apart: a JSON integer from -2^63 to 2^64-1 is held exactly.
  struct Integer {
    bool negative = false;
    std::uint64_t magnitude = 0;
  };

  Value() = default;  // null
  static Value boolean(bool b);
  static Value integer(std::int64_t i);
  static Value unsigned_integer(std::uint64_t u);
  // `exact`: false for a number read from a text that means another number than the double
  // holds (one of 300 digits, an integer below -2^63): what is written of it is not what was read.
  static Value floating(double d, bool exact = true);
  static Value string(std::string s);
  static Value array(std::vector<Value> items = {});
  static Value object(std::vector<Member> members = {});

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::Null; }
  bool is_number() const { return kind_ == Kind::Int || kind_ == Kind::Float; }

  // Accessors for the matching kind; calling one for another kind is a programming error.
  bool as_bool() const { return bool_; }
  const Integer& as_integer() const { return int_; }
  double as_float() const { return float_; }
  // Whether a Float is the number its text gave (always, for one not read from a text).
  bool exact() const { return exact_; }
  const std::string& as_string() const { return string_; }
  const std::vector<Value>& items() const { return items_; }
  std::vector<Value>& items() { return items_; }
  const std::vector<Member>& members() const { return members_; }
  std::vector<Member>& members() { return members_; }

  // Any number as the nearest double (integers too); only for Int and Float.
  double number_as_double() const;

  // The first member with this key, or nullptr (also when this is not an object).
  const Value* find(std::string_view key) const;

  friend bool operator==(const Value& a, const Value& b);

 private:
  Kind kind_ = Kind::Null;
  bool bool_ = false;
  Integer int_{};
  double float_ = 0;
  bool exact_ = true;
  std::string string_;
  std::vector<Value> items_;
  std::vector<Member> members_;
};

}  // namespace zuvan::json
