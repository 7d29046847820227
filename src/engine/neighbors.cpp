#include "engine/neighbors.h"

#include <glib.h>

#include <algorithm>
#include <array>

#include "core/utf8.h"
#include "engine/player_state.h"

namespace zuvan {

namespace {

// Natural order -------------------------------------------------------------------------------

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// Takes the character at the front of `text`; an invalid sequence reads as U+FFFD.
char32_t take_char(std::string_view& text) {
  const utf8::Decoded d = utf8::decode_front(text);
  text.remove_prefix(d.length);
  return d.code_point.value_or(U'\uFFFD');
}

// Takes the run of ASCII digits at the front of `text`.
std::string_view take_digits(std::string_view& text) {
  std::size_t n = 0;
  while (n < text.size() && is_ascii_digit(text[n]))
    ++n;
  const std::string_view run = text.substr(0, n);
  text.remove_prefix(n);
  return run;
}

// Two digit runs by value (of any length), then the run with fewer leading zeros first.
std::strong_ordering compare_digit_runs(std::string_view a, std::string_view b) {
  const std::size_t a_zeros = std::min(a.find_first_not_of('0'), a.size());
  const std::size_t b_zeros = std::min(b.find_first_not_of('0'), b.size());
  const std::string_view a_value = a.substr(a_zeros);
  const std::string_view b_value = b.substr(b_zeros);
  if (a_value.size() != b_value.size()) return a_value.size() <=> b_value.size();
  if (const auto by_digits = a_value <=> b_value; by_digits != 0) return by_digits;
  return a.size() <=> b.size();
}

// The full Unicode lower case of one character: at most two characters.
struct LowerCase {
  std::array<char32_t, 2> chars{};
  std::size_t size = 1;

  std::strong_ordering operator<=>(const LowerCase& other) const {
    return std::lexicographical_compare_three_way(
        chars.begin(), chars.begin() + size, other.chars.begin(), other.chars.begin() + other.size);
  }
};

LowerCase lower_case(char32_t c) {
  // Below U+00C0 only A-Z have a different lower case.
  if (c < 0xC0) return {{c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c, 0}, 1};
  // The one character whose full lower case is two characters (the simple mapping that GLib
  // gives drops the dot).
  if (c == 0x130) return {{U'i', 0x307}, 2};
  return {{static_cast<char32_t>(g_unichar_tolower(static_cast<gunichar>(c))), 0}, 1};
}

}  // namespace

std::strong_ordering natural_compare(std::string_view a, std::string_view b) {
  std::string_view x = a;
  std::string_view y = b;
  for (;;) {
    if (y.empty()) {
      if (!x.empty()) return std::strong_ordering::greater;
      break;
    }
    if (x.empty()) return std::strong_ordering::less;
    if (is_ascii_digit(x.front()) && is_ascii_digit(y.front())) {
      const std::string_view x_run = take_digits(x);
      const std::string_view y_run = take_digits(y);
      if (const auto order = compare_digit_runs(x_run, y_run); order != 0) return order;
      continue;
    }
    const LowerCase x_lower = lower_case(take_char(x));
    const LowerCase y_lower = lower_case(take_char(y));
    if (const auto order = x_lower <=> y_lower; order != 0) return order;
  }
  // Equal by the rules above (case or invalid bytes aside): the bytes decide, so that two
  // names are equal only when they are the same name.
  return a <=> b;
}

bool is_video_name(std::string_view) {
  return false;
}

Neighbors find_neighbors(const std::string&) {
  return {};
}

Status start_neighbors_scan(std::shared_ptr<PlayerState>, std::string,
                            std::optional<JoinHandle<ReadAheadResult>>, std::uint64_t) {
  return {};
}

Neighbors rescan_neighbors(PlayerState& state) {
  return state.neighbors.copy();
}

void write_neighbors(json::Writer& out, const Neighbors& n) {
  out.begin_object();
  out.key("prev");
  out.optional(n.prev, [](json::Writer& w, const std::string& p) { w.string(p); });
  out.key("next");
  out.optional(n.next, [](json::Writer& w, const std::string& p) { w.string(p); });
  out.end_object();
}

void emit_neighbors(PlayerState&, const Neighbors&) {}

void emit_notice(PlayerState&, std::string_view) {}

}  // namespace zuvan
