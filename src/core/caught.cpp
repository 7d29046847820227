/*
 * Rethrows the exception in flight to read its text, so both functions work only inside a catch
 * block.
 */
#include "core/caught.h"

#include <exception>

#include "core/text.h"

namespace zuvan {

std::string caught_text() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an unknown exception";
  }
}

void log_caught(std::string_view where) {
  log_stderr(std::string(where) + ": " + caught_text());
}

}  // namespace zuvan
