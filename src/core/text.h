// Small text helpers shared by error messages and logging.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zuvan {

// The text in double quotes with backslash escapes, as error messages show an argument:
// \0 \t \r \n \" \\ and other control characters as \u{hex}.
std::string debug_quoted(std::string_view text);

// The text whole when it has at most `max_bytes`, else its start and its end with "…" between
// them, within `max_bytes` and cut between characters: what an error message echoes of a
// value that may be very long (a path, say).
std::string shortened(std::string_view text, std::size_t max_bytes);

// A value as an error text echoes it (a path, a command's words): made valid UTF-8, whole up to
// a few hundred bytes, else shortened, so that an answer never repeats a value of megabytes.
std::string shown_text(std::string_view text);

// Writes one line (the text and a line feed) to the standard error stream in one write, so
// that lines of different threads do not interleave.
void log_stderr(std::string_view line);

// The parts with the separator between each two.
std::string joined(const std::vector<std::string>& parts, char separator);

// ASCII-only case-insensitive equality: letters A-Z match a-z, every other byte must match.
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);

// The text with its ASCII letters in lower or upper case; every other byte unchanged.
std::string to_ascii_lower(std::string_view text);
std::string to_ascii_upper(std::string_view text);

}  // namespace zuvan
