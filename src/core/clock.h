// Wall-clock times as the timing marks use them: milliseconds since 1970-01-01 as a double.
#pragma once

#include <cstdint>
#include <optional>

namespace zuvan {

// The wall clock: whole seconds plus the fraction, times 1000; 0 when the clock reads earlier
// than 1970.
double now_ms();

// When this program began, as the wall clock: read by the first code of the program's own
// that runs, before the initialisers of the libraries it was loaded with. It does not move
// back when the program was started by `exec` from a process that ran before (a script, a
// launcher), as the process's creation time in /proc/self/stat does: that one is the time the
// process was forked. What it leaves out is the loading of the libraries before it. None when
// it was not taken or lies before 1970.
std::optional<double> program_started_ms();

// When this process was created, in clock ticks after boot (/proc/self/stat); none when it
// cannot be read. Exact, so that two processes can compare theirs.
std::optional<std::int64_t> process_start_ticks();

}  // namespace zuvan
