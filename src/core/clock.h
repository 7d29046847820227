// Wall-clock times as the timing marks use them: milliseconds since 1970-01-01 as a double.
#pragma once

#include <optional>

namespace zuvan {

// The wall clock: whole seconds plus the fraction, times 1000; 0 when the clock reads earlier
// than 1970.
double now_ms();

// When this process was created, from /proc/self/stat; none when it cannot be read or lies
// before 1970.
std::optional<double> process_created_ms();

}  // namespace zuvan
