// The text of a system error as it is appended to internal error texts:
// the system's message, then " (os error N)".
#pragma once

#include <string>

namespace zuvan {

// "No such file or directory (os error 2)" for errno 2.
std::string system_error_text(int errnum);

}  // namespace zuvan
