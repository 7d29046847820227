// Wall-clock times as the timing marks use them: milliseconds since 1970-01-01 as a double.
#pragma once

#include <cstdint>
#include <optional>

namespace zuvan {

// The wall clock: whole seconds plus the fraction, times 1000; 0 when the clock reads earlier
// than 1970.
double now_ms();

// When this program began, as the wall clock: the creation of its process, as a stopwatch
// started with the program would count it, the loading of its libraries included. Read from
// /proc/self/stat (the start in clock ticks after boot, set beside the boot-time clock), so
// it is exact to one clock tick (10 ms). A process created more than 1.5 s before the first
// code of the program's own ran (before the initialisers of its libraries) ran another program
// first, which then became this one by `exec` (a script, a launcher): the program began with
// that code then, and so where the creation cannot be read. None when neither was taken or it
// lies before 1970.
std::optional<double> program_started_ms();

// When this process was created, in clock ticks after boot (/proc/self/stat); none when it
// cannot be read. Exact, so that two processes can compare theirs.
std::optional<std::int64_t> process_start_ticks();

}  // namespace zuvan
