/*
 * Decodes UTF-8 one character at a time, and builds validation, lossy repair, boundary-safe
 * truncation and encoding on top of decode_front. is_valid, fitting_prefix and to_valid each step
 * through the text by the length decode_front reports, so all three agree on where characters
 * begin.
 */
#include "core/utf8.h"

namespace zuvan::utf8 {

namespace {

bool is_continuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

}  // namespace

Decoded decode_front(std::string_view text) {
  const auto b0 = static_cast<unsigned char>(text[0]);
  if (b0 < 0x80) return {b0, 1};

  // Lead byte: the number of continuation bytes and the allowed range of the first one
  // (which rules out overlong forms, surrogates and values above U+10FFFF).
  std::size_t need = 0;
  // After E0 only A0..BF may follow, since lower bytes give overlong forms. After ED only 80..9F
  // may follow (higher ones give surrogates), after F0 only 90..BF, and after F4 only 80..8F
  // (higher ones pass U+10FFFF). C0, C1 and F5 up are rejected at once.
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t cp = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {std::nullopt, 1};
  }

  std::size_t i = 1;
  for (; i <= need; ++i) {
    // Example: C3 A9 starts with cp 0x03, then (0x03 << 6) | 0x29 gives U+00E9, length 2. E2 41
    // stops at i = 1, so the 41 is decoded next as its own character.
    if (i >= text.size()) return {std::nullopt, i};
    const auto b = static_cast<unsigned char>(text[i]);
    const bool in_range = i == 1 ? (b >= lo && b <= hi) : is_continuation(b);
    if (!in_range) return {std::nullopt, i};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, i};
}

bool is_valid(std::string_view text) {
  while (!text.empty()) {
    const Decoded d = decode_front(text);
    if (!d.code_point) return false;
    text.remove_prefix(d.length);
  }
  return true;
}

std::size_t fitting_prefix(std::string_view text, std::size_t max_bytes) {
  std::size_t taken = 0;
  while (taken < text.size()) {
    const Decoded d = decode_front(text.substr(taken));
    // Here an invalid subpart of several bytes advances one byte at a time, so the prefix may end
    // inside it.
    const std::size_t length = d.code_point ? d.length : 1;
    if (taken + length > max_bytes) break;
    taken += length;
  }
  return taken;
}

std::string to_valid(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Decoded d = decode_front(text);
    if (d.code_point) {
      out.append(text.substr(0, d.length));
    } else {
      // Each maximal invalid subpart becomes one U+FFFD: E2 82 41 gives U+FFFD then A.
      append(out, U'\uFFFD');
    }
    text.remove_prefix(d.length);
  }
  return out;
}

void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace zuvan::utf8
