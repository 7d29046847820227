/*
 * Formats text for error messages and logs: it bounds long values, escapes control bytes, writes
 * whole lines to standard error and folds ASCII case. shown_text passes its text through
 * utf8::to_valid before shortened, so the cuts in shortened always fall between whole characters.
 */
#include "core/text.h"

#include <unistd.h>

#include <algorithm>

#include "core/utf8.h"

namespace zuvan {

std::string shortened(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  static constexpr std::string_view kEllipsis = "\u2026";
  // Example with max_bytes 10 and ASCII text: the ellipsis takes 3 bytes and room is 7. The head
  // gets 5 (two thirds, rounded up) and the tail the remaining 2, for exactly 10 bytes.
  const std::size_t room = max_bytes - std::min(max_bytes, kEllipsis.size());
  const std::size_t head = utf8::fitting_prefix(text, room - room / 3);
  // The end is cut where a character begins: continuation bytes are skipped.
  std::size_t tail_from = text.size() - std::min(text.size() - head, room - head);
  while (tail_from < text.size() && (static_cast<unsigned char>(text[tail_from]) & 0xC0) == 0x80)
    ++tail_from;
  return std::string(text.substr(0, head)) + std::string(kEllipsis) +
         std::string(text.substr(tail_from));
}

std::string shown_text(std::string_view text) {
  constexpr std::size_t kShownBytes = 300;
  return shortened(utf8::to_valid(text), kShownBytes);
}

std::string debug_quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '\0':
        out += "\\0";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default: {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
          out += "\\u{";
          if (u >= 0x10) out.push_back(kHex[u >> 4]);
          out.push_back(kHex[u & 0xF]);
          out += "}";
        } else {
          out.push_back(c);
        }
      }
    }
  }
  out += "\"";
  return out;
}

void log_stderr(std::string_view line) {
  std::string text(line);
  text.push_back('\n');
  std::string_view rest = text;
  // write may take only part of the text, and the loop sends the rest. Any failure, EINTR
  // included, drops what is left.
  while (!rest.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (n <= 0) return;  // nothing sensible to do when standard error is gone
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

// An empty list gives an empty string, and a single part gives no separator.
std::string joined(const std::vector<std::string>& parts, char separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.push_back(separator);
    out += parts[i];
  }
  return out;
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string to_ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string to_ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace zuvan
