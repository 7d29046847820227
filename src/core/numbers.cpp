#include "core/numbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <system_error>

namespace zuvan::numbers {

namespace {

// The shortest round-trip decimal digits of a finite double and the decimal exponent of the
// first digit: value = 0.d1d2d3... x 10^(exponent + 1).
struct Digits {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

Digits shortest_digits(double value) {
  // to_chars in scientific form without a precision gives the shortest round trip: "d.ddde±XX".
  std::array<char, 64> buf{};
  const auto res =
      std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
  std::string_view sci(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
  Digits d;
  if (sci.front() == '-') {
    d.negative = true;
    sci.remove_prefix(1);
  }
  const auto e = sci.find('e');
  for (char c : sci.substr(0, e)) {
    if (c != '.') d.digits.push_back(c);
  }
  d.exponent = static_cast<int>(*parse_int(sci.substr(e + 1)));
  return d;
}

// Fixed notation; whole values end with ".0" when `whole_suffix` is set.
std::string fixed(const Digits& d, bool whole_suffix) {
  std::string out = d.negative ? "-" : "";
  if (d.exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    out += d.digits;
    return out;
  }
  const auto int_len = static_cast<std::size_t>(d.exponent) + 1;
  if (d.digits.size() <= int_len) {
    out += d.digits;
    out.append(int_len - d.digits.size(), '0');
    if (whole_suffix) out += ".0";
  } else {
    out.append(d.digits, 0, int_len);
    out.push_back('.');
    out.append(d.digits, int_len);
  }
  return out;
}

}  // namespace

std::optional<std::string> json_double(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const Digits d = shortest_digits(value);
  if (d.exponent >= -5 && d.exponent < 16) return fixed(d, true);
  std::string out = d.negative ? "-" : "";
  out.push_back(d.digits[0]);
  if (d.digits.size() > 1) {
    out.push_back('.');
    out.append(d.digits, 1);
  }
  out.push_back('e');
  out += std::to_string(d.exponent);
  return out;
}

std::string plain_decimal(double value) {
  if (!std::isfinite(value)) return "0";
  std::string out = fixed(shortest_digits(value), false);
  return out == "-0" ? "0" : out;
}

std::string fixed_decimals(double value, int digits) {
  if (!std::isfinite(value)) value = 0;
  if (digits < 0) digits = 0;
  // The largest double has 309 digits before the point.
  std::string out(330 + static_cast<std::size_t>(digits), '\0');
  const auto res =
      std::to_chars(out.data(), out.data() + out.size(), value, std::chars_format::fixed, digits);
  out.resize(static_cast<std::size_t>(res.ptr - out.data()));
  if (out.front() == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

std::string integer(std::int64_t value) {
  std::array<char, 24> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  return std::string(buf.data(), res.ptr);
}

std::string integer(std::uint64_t value) {
  std::array<char, 24> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  return std::string(buf.data(), res.ptr);
}

namespace {

template <class T>
std::optional<T> parse_whole(std::string_view text, int base = 10) {
  T value{};
  const char* end = text.data() + text.size();
  const auto res = std::from_chars(text.data(), end, value, base);
  if (res.ec != std::errc() || res.ptr != end) return std::nullopt;
  return value;
}

// from_chars takes no leading "+"; one is allowed here when a digit or "." follows.
std::string_view drop_plus(std::string_view text) {
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  return text;
}

}  // namespace

namespace {

// Whether a decimal number that lies beyond a double's range lies below it (its magnitude is
// under 1, so it is too small) rather than above: from the position of its first non-zero
// digit and its exponent.
bool below_range(std::string_view text) {
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  const auto e = text.find_first_of("eE");
  const std::string_view mantissa = text.substr(0, e);
  std::int64_t exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = text.substr(e + 1);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
      digits.remove_prefix(1);
    for (char c : digits) {
      exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), 1'000'000'000);
    }
    if (negative) exponent = -exponent;
  }
  // The power of ten of the first non-zero digit.
  const auto point = std::min(mantissa.find('.'), mantissa.size());
  const auto first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return true;
  const auto magnitude = first < point ? static_cast<std::int64_t>(point - first) - 1
                                       : -static_cast<std::int64_t>(first - point);
  return magnitude + exponent < 0;
}

}  // namespace

std::optional<double> parse_double(std::string_view text) {
  text = drop_plus(text);
  double value = 0;
  const char* end = text.data() + text.size();
  const auto res = std::from_chars(text.data(), end, value);
  if (res.ptr != end) return std::nullopt;
  if (res.ec == std::errc::result_out_of_range && below_range(text)) {
    return text.front() == '-' ? -0.0 : 0.0;
  }
  if (res.ec != std::errc()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> parse_int(std::string_view text) {
  return parse_whole<std::int64_t>(drop_plus(text));
}

std::optional<std::uint32_t> parse_hex(std::string_view text) {
  return parse_whole<std::uint32_t>(text, 16);
}

}  // namespace zuvan::numbers
