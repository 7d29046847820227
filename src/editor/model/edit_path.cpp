/*
 * Checks on file names and the error texts that echo them. Every path in these texts goes through
 * shown_path, so a very long path is shortened.
 */
#include "editor/model/edit_path.h"

#include "core/text.h"
#include "core/utf8.h"

namespace zuvan {

Status check_edit_name(std::string_view path) {
  // A view of length 3 is needed so that the NUL byte is in the set; the literal alone would end
  // at it.
  if (path.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    return error("This file name can't be used for editing.");
  }
  // These three bytes are U+FFFD in UTF-8, which is valid text but marks bytes already replaced.
  if (!utf8::is_valid(path) || path.find("\xEF\xBF\xBD") != std::string_view::npos) {
    return error(
        "This file's name isn't valid text, so it can't be edited. Rename the file and try "
        "again.");
  }
  return {};
}

std::string shown_path(std::string_view path) {
  return shown_text(path);
}

std::string file_not_found_error(std::string_view path) {
  return "File not found: " + shown_path(path);
}

std::string source_changed_error(std::string_view path, bool gone) {
  // Only the part after the last '/' is named; a path without one is used whole.
  const auto slash = path.rfind('/');
  const std::string name =
      shown_path(slash == std::string_view::npos ? path : path.substr(slash + 1));
  return "\u201c" + name + "\u201d was " + (gone ? "moved or deleted" : "changed or replaced") +
         " while it was being saved, so nothing was saved.";
}

}  // namespace zuvan
