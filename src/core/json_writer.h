// The JSON writer: compact (for the page) or pretty with two-space indents (for files).
// Members come out in the order the caller writes them, which for records is their
// declaration order. Doubles use the shortest form that reads back the same (with ".0" on
// whole values); a non-finite double is written as null; strings escape only what JSON
// requires and write invalid UTF-8 as U+FFFD.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_value.h"

namespace zuvan::json {

enum class Style { Compact, Pretty };

class Writer {
 public:
  explicit Writer(Style style = Style::Compact) : style_(style) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The key of the next member of the open object.
  void key(std::string_view k);

  void null();
  void boolean(bool b);
  void number(double d);
  void integer(std::int64_t i);
  void unsigned_integer(std::uint64_t u);
  void string(std::string_view s);
  void value(const Value& v);

  // An absent optional is written as null; a present one through `write` (a callable taking
  // the writer and the value).
  template <class T, class F>
  void optional(const std::optional<T>& v, F write) {
    if (v) {
      write(*this, *v);
    } else {
      null();
    }
  }

  // A string, or null when absent.
  void optional_string(const std::optional<std::string>& s) {
    if (s) {
      string(*s);
    } else {
      null();
    }
  }

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  // Separator and indentation before a value (array element) or a key (object member).
  void before_entry();
  void before_value();
  void open(char bracket);
  void close(char bracket);

  Style style_;
  std::string out_;
  std::vector<bool> has_entries_;  // one per open container
  bool after_key_ = false;
};

// Appends `s` as a JSON string literal.
void append_string(std::string& out, std::string_view s);

// The compact JSON text of a string, a double or a parsed value.
std::string to_string_literal(std::string_view s);
std::string to_json(const Value& v, Style style = Style::Compact);

}  // namespace zuvan::json
