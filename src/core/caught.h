// What a catch-all block caught, for the log: a block that goes on after a failure says what
// failed instead of dropping it.
#pragma once

#include <string>
#include <string_view>

namespace zuvan {

// Inside a catch block: the text of the exception being handled (its what() for a
// std::exception, else "an unknown exception").
std::string caught_text();

// Inside a catch block: writes "{where}: {caught_text()}" to standard error.
void log_caught(std::string_view where);

}  // namespace zuvan
