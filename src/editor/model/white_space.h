// Trimming white space as the editor's texts need it: every Unicode White_Space character
// counts (tabs, line ends, no-break and ideographic spaces …), not only ASCII blanks.
#pragma once

#include <string_view>

namespace zuvan {

bool is_white_space(char32_t c);

// The text without white space at either end. Invalid UTF-8 is never white space.
std::string_view trim_white_space(std::string_view text);

}  // namespace zuvan
