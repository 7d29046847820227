/*
 * Turns a sequence of Writer calls, or a whole Value, into JSON text. The Writer keeps a stack
 * with one flag per open array or object, telling whether that container has an entry yet, plus an
 * after_key_ flag. Together these place commas and, in Pretty style, newlines with two spaces of
 * indent per open level. Calls must nest: begin and end come in pairs, and inside an object each
 * key is followed by exactly one value. All strings and keys go through append_string, which
 * escapes them.
 */
#include "core/json_writer.h"

#include "core/numbers.h"
#include "core/utf8.h"

namespace zuvan::json {

void append_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  while (!s.empty()) {
    const utf8::Decoded d = utf8::decode_front(s);
    // A byte run that does not decode is written as U+FFFD and skipped by d.length.
    if (!d.code_point) {
      utf8::append(out, U'\uFFFD');
    } else if (*d.code_point >= 0x80) {
      // Non-ASCII code points are copied as their original bytes, unescaped.
      out.append(s.substr(0, d.length));
    } else {
      const char c = s[0];
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          if (static_cast<unsigned char>(c) < 0x20) {
            out += "\\u00";
            out.push_back(kHex[(c >> 4) & 0xF]);
            out.push_back(kHex[c & 0xF]);
          } else {
            out.push_back(c);
          }
      }
    }
    s.remove_prefix(d.length);
  }
  out.push_back('"');
}

std::string to_string_literal(std::string_view s) {
  std::string out;
  append_string(out, s);
  return out;
}

void Writer::before_entry() {
  // The top-level value gets neither a comma nor an indent.
  if (has_entries_.empty()) return;
  if (has_entries_.back()) out_.push_back(',');
  has_entries_.back() = true;
  if (style_ == Style::Pretty) {
    out_.push_back('\n');
    // Indent follows depth: an entry in an object nested in an array gets four spaces.
    out_.append(2 * has_entries_.size(), ' ');
  }
}

void Writer::before_value() {
  // A value right after key() is that member's value; its comma was already placed before the key.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  before_entry();  // an array element or the top-level value
}

void Writer::open(char bracket) {
  before_value();
  out_.push_back(bracket);
  has_entries_.push_back(false);
}

void Writer::close(char bracket) {
  const bool had_entries = has_entries_.back();
  has_entries_.pop_back();
  // An empty container closes as "{}" or "[]" on the same line. Otherwise the bracket goes on a
  // new line, indented to the parent's depth.
  if (style_ == Style::Pretty && had_entries) {
    out_.push_back('\n');
    out_.append(2 * has_entries_.size(), ' ');
  }
  out_.push_back(bracket);
}

void Writer::begin_object() {
  open('{');
}
void Writer::end_object() {
  close('}');
}
void Writer::begin_array() {
  open('[');
}
void Writer::end_array() {
  close(']');
}

void Writer::key(std::string_view k) {
  before_entry();
  append_string(out_, k);
  out_ += style_ == Style::Pretty ? ": " : ":";
  after_key_ = true;
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
}

void Writer::number(double d) {
  before_value();
  // When numbers::json_double gives no text, null is written instead.
  out_ += numbers::json_double(d).value_or("null");
}

void Writer::integer(std::int64_t i) {
  before_value();
  out_ += numbers::integer(i);
}

void Writer::unsigned_integer(std::uint64_t u) {
  before_value();
  out_ += numbers::integer(u);
}

void Writer::string(std::string_view s) {
  before_value();
  append_string(out_, s);
}

void Writer::value(const Value& v) {
  switch (v.kind()) {
    case Kind::Null:
      null();
      break;
    case Kind::Bool:
      boolean(v.as_bool());
      break;
    case Kind::Int: {
      const auto& i = v.as_integer();
      before_value();
      // Sign and magnitude are written separately, so the whole range from -2^63 to 2^64-1 prints
      // exactly.
      if (i.negative) out_.push_back('-');
      out_ += numbers::integer(i.magnitude);
      break;
    }
    case Kind::Float:
      // The exact flag is ignored; the double as held is what gets written.
      number(v.as_float());
      break;
    case Kind::String:
      string(v.as_string());
      break;
    case Kind::Array:
      begin_array();
      for (const auto& item : v.items())
        value(item);
      end_array();
      break;
    case Kind::Object:
      begin_object();
      // Members are written in stored order, with duplicates included.
      for (const auto& [k, member] : v.members()) {
        key(k);
        value(member);
      }
      end_object();
      break;
  }
}

std::string to_json(const Value& v, Style style) {
  Writer w(style);
  w.value(v);
  return w.take();
}

}  // namespace zuvan::json
