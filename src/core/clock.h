// Wall-clock times as the timing marks use them: milliseconds since 1970-01-01 as a double.
#pragma once

#include <cstdint>
#include <optional>

namespace zuvan {

// The wall clock: whole seconds plus the fraction, times 1000; 0 when the clock reads earlier
// than 1970.
double now_ms();

// When this process was created, from /proc/self/stat; none when it cannot be read or lies
// before 1970.
std::optional<double> process_created_ms();

// When this process was created, in clock ticks after boot (/proc/self/stat); none when it
// cannot be read. Exact, so that two processes can compare theirs.
std::optional<std::int64_t> process_start_ticks();

}  // namespace zuvan
