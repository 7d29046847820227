#include "editor/model/white_space.h"

#include "core/utf8.h"

namespace zuvan {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t first = text.size();  // start of the first character that is not white space
  std::size_t last = 0;             // end of the last such character
  std::size_t at = 0;
  while (at < text.size()) {
    const utf8::Decoded d = utf8::decode_front(text.substr(at));
    if (!d.code_point || !is_white_space(*d.code_point)) {
      if (first == text.size()) first = at;
      last = at + d.length;
    }
    at += d.length;
  }
  if (first == text.size()) return text.substr(0, 0);
  return text.substr(first, last - first);
}

}  // namespace zuvan
