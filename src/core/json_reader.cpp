#include "core/json_reader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "core/numbers.h"
#include "core/text.h"
#include "core/utf8.h"

namespace zuvan::json {

namespace {

// A JSON number's text as sign, significant digits (no leading or trailing zeros) and the
// power of ten of the first of them; every text of one number gives the same.
struct Decimal {
  bool negative = false;
  std::string digits;
  long long exponent = 0;
  bool operator==(const Decimal&) const = default;
};

Decimal decimal_of(std::string_view text) {
  Decimal d;
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') {
    d.negative = true;
    ++i;
  }
  long long point = 0;  // digits before the point, leading zeros left out
  bool fraction = false;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    if (text[i] == '.') {
      fraction = true;
      continue;
    }
    if (d.digits.empty() && text[i] == '0') {
      if (fraction) --point;
      continue;
    }
    d.digits.push_back(text[i]);
    if (!fraction) ++point;
  }
  long long exponent = 0;
  bool below = false;
  if (i < text.size()) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) below = text[i++] == '-';
    // Far beyond what a double holds either way: the reader refused a larger one, and a
    // smaller one reads as 0, whose text has no digits.
    for (; i < text.size(); ++i)
      exponent = std::min<long long>(exponent * 10 + (text[i] - '0'), 1'000'000'000);
  }
  while (!d.digits.empty() && d.digits.back() == '0')
    d.digits.pop_back();
  if (d.digits.empty()) return Decimal{};  // zero, with either sign
  d.exponent = point - 1 + (below ? -exponent : exponent);
  return d;
}

bool same_decimal(std::string_view a, std::string_view b) {
  return decimal_of(a) == decimal_of(b);
}

// Builds a Value tree from nlohmann's SAX events, which (unlike its DOM) keep duplicate
// keys and tell integers from floats.
class TreeBuilder final : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit TreeBuilder(std::size_t max_values) : max_values_(max_values) {}

  Value root;
  std::string failure;

  bool null() override { return add(Value()); }
  bool boolean(bool b) override { return add(Value::boolean(b)); }
  bool number_integer(number_integer_t i) override { return add(Value::integer(i)); }
  bool number_unsigned(number_unsigned_t u) override { return add(Value::unsigned_integer(u)); }
  bool number_float(number_float_t d, const string_t& text) override {
    const auto written = numbers::json_double(d);
    return add(Value::floating(d, written && same_decimal(text, *written)));
  }
  bool string(string_t& s) override { return add(Value::string(std::move(s))); }
  bool binary(binary_t&) override { return fail("binary values are not JSON"); }

  bool start_object(std::size_t) override { return open(Value::object()); }
  bool key(string_t& k) override {
    keys_.back() = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Value::array()); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    // nlohmann's messages start with "[json.exception.parse_error.N] ".
    std::string_view what = e.what();
    if (const auto end = what.find("] "); what.starts_with("[json.") && end != what.npos) {
      what.remove_prefix(end + 2);
    }
    // The message repeats the token it stopped in, which may be a text of megabytes: it is cut
    // as every echo of a caller's text is.
    return fail(shown_text(what));
  }

  // The members of the outermost object read whole so far (all of them once it is closed).
  std::vector<Member> outer_members() && {
    if (!open_.empty()) {
      return open_.front().kind() == Kind::Object ? std::move(open_.front().members())
                                                  : std::vector<Member>();
    }
    return root.kind() == Kind::Object ? std::move(root.members()) : std::vector<Member>();
  }

 private:
  std::size_t max_values_;
  std::size_t values_ = 0;
  std::vector<Value> open_;        // containers being filled, innermost last
  std::vector<std::string> keys_;  // the pending key of each open container

  bool count_value() {
    if (++values_ <= max_values_) return true;
    return fail("more than " + numbers::integer(std::uint64_t{max_values_}) + " values");
  }

  bool fail(std::string text) {
    if (failure.empty()) failure = std::move(text);
    return false;
  }

  bool open(Value container) {
    if (open_.size() >= kMaxDepth) return fail("nesting deeper than 128 levels");
    if (!count_value()) return false;
    open_.push_back(std::move(container));
    keys_.emplace_back();
    return true;
  }

  bool close() {
    Value done = std::move(open_.back());
    open_.pop_back();
    keys_.pop_back();
    return add(std::move(done));
  }

  // A container was counted when it opened.
  bool add(Value v) {
    const bool container = v.kind() == Kind::Array || v.kind() == Kind::Object;
    if (!container && !count_value()) return false;
    if (open_.empty()) {
      root = std::move(v);
    } else if (open_.back().kind() == Kind::Array) {
      open_.back().items().push_back(std::move(v));
    } else {
      open_.back().members().emplace_back(std::move(keys_.back()), std::move(v));
    }
    return true;
  }
};

}  // namespace

namespace {

// What is refused before the text is read.
Status check_text(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) return error("the text starts with a byte-order mark");
  if (text.find('\0') != text.npos) return error("the text holds a NUL byte");
  if (!utf8::is_valid(text)) return error("the text is not UTF-8");
  return {};
}

// Reads `text` into `builder`: true when the whole text is one value.
bool build(std::string_view text, TreeBuilder& builder) {
  try {
    return nlohmann::json::sax_parse(text.begin(), text.end(), &builder,
                                     nlohmann::json::input_format_t::json, /*strict=*/true);
  } catch (const std::exception& e) {
    builder.failure = e.what();
    return false;
  }
}

}  // namespace

Result<Value> parse(std::string_view text) {
  return parse(text, std::numeric_limits<std::size_t>::max());
}

Result<Value> parse(std::string_view text, std::size_t max_values) {
  ZUVAN_CHECK(check_text(text));
  TreeBuilder builder(max_values);
  if (!build(text, builder)) {
    return error(builder.failure.empty() ? std::string("malformed JSON") : builder.failure);
  }
  return std::move(builder.root);
}

std::vector<Member> members_read(std::string_view text, std::size_t max_values) {
  if (!check_text(text)) return {};
  TreeBuilder builder(max_values);
  (void)build(text, builder);
  return std::move(builder).outer_members();
}

}  // namespace zuvan::json
