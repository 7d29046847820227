// The standard output of zuvan-headless: lines (events and command answers) are queued and
// written, in the order queued, by one writer thread, so that a reader that stops reading
// stalls only that thread, never one that emits while it holds a lock.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace zuvan {

// Queues one line for the standard output and returns at once; lines of different threads
// never mix.
void write_stdout_line(std::string_view line);

// Waits until every line queued so far is written and flushed; false when `limit` passed
// first (the reader stopped reading).
bool drain_stdout_lines(std::chrono::milliseconds limit);

}  // namespace zuvan
