#include "core/system_error.h"

#include <cstring>

#include "core/numbers.h"

namespace zuvan {

std::string system_error_text(int errnum) {
  char buf[256];
  // GNU strerror_r: returns a pointer to the message, which may or may not be `buf`.
  const char* message = strerror_r(errnum, buf, sizeof buf);
  std::string text(message);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r')) {
    text.pop_back();
  }
  return text + " (os error " + numbers::integer(static_cast<std::int64_t>(errnum)) + ")";
}

}  // namespace zuvan
