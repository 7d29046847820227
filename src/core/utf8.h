// UTF-8 checks and decoding. Paths and engine texts on Linux are bytes; these helpers decide
// whether such bytes can cross into JSON and the page intact.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zuvan::utf8 {

// One decoded character: its code point and how many bytes it took. An invalid sequence
// gives no code point and the length of its maximal invalid subpart (at least 1), so that a
// lossy reader replaces each such subpart by one U+FFFD.
struct Decoded {
  std::optional<char32_t> code_point;
  std::size_t length;
};

// Decodes the character that starts at the front of `text` (which must not be empty).
Decoded decode_front(std::string_view text);

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF).
bool is_valid(std::string_view text);

// `text` with every invalid sequence replaced by U+FFFD.
std::string to_valid(std::string_view text);

// The length of the longest start of `text` of at most `max_bytes` that ends between two
// characters (an invalid sequence counts as characters of one byte each).
std::size_t fitting_prefix(std::string_view text, std::size_t max_bytes);

// Appends the UTF-8 form of a code point.
void append(std::string& out, char32_t code_point);

}  // namespace zuvan::utf8
