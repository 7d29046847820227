#include "core/loaded_library.h"

#include "core/utf8.h"

namespace zuvan {

std::string loader_reason(const char* fallback) {
  const char* reason = ::dlerror();
  return reason != nullptr ? utf8::to_valid(reason) : std::string(fallback);
}

}  // namespace zuvan
