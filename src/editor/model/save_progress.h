// A save's progress: ffmpeg's progress lines read into a fraction of the whole job, and the
// throttle that keeps the page's "running" events few.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuvan {

// What every ffmpeg run of a save starts with: no banner, no input, errors only, overwrite,
// progress lines on standard output, no statistics.
std::vector<std::string> ffmpeg_prefix();

// The seconds written so far, from an "out_time_us=" line; none for any other line or a value
// that is no number.
std::optional<double> progress_seconds(std::string_view line);

// The job's fraction done when a run covering `span` seconds after `offset` has written
// `seconds`: within 0..1, the run never past its own share.
double run_fraction(double seconds, double span, double offset, double total);

// Whether a progress call sends an event: 150 ms since the last one, the end reached, or a rise
// of 0.02 since the last fraction sent (a value that is no number always sends).
bool progress_due(std::chrono::nanoseconds since_last, double last_fraction, double fraction);

}  // namespace zuvan
