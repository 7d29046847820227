// What the editor refuses in a file name before it looks at the file: line breaks and NUL
// (they would change the meaning of the tools' command lines and lists), and a name that is
// not valid text. A name that is not UTF-8 reaches the page with U+FFFD in place of the bad
// bytes and can't come back intact, so that character is refused too rather than edit a
// look-alike file.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace zuvan {

Status check_edit_name(std::string_view path);

// A path as error texts echo it (shown_text, core/text.h): whole up to a few hundred bytes, else
// its start and end with "…" between them, so that an answer never repeats a path of megabytes.
std::string shown_path(std::string_view path);

// "File not found: {path}".
std::string file_not_found_error(std::string_view path);

// A source that is no longer the file the save started with: "“{name}” was moved or deleted
// while it was being saved, so nothing was saved." when nothing is at its path (`gone`), else
// "“{name}” was changed or replaced while it was being saved, so nothing was saved.", with the
// file's name.
std::string source_changed_error(std::string_view path, bool gone);

}  // namespace zuvan
