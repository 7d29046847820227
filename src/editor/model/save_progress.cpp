/*
 * Helpers for a save's ffmpeg runs: the fixed opening arguments, reading the written time from
 * progress lines, mapping it to a fraction of the whole job, and deciding when to send an event.
 */
#include "editor/model/save_progress.h"

#include <cmath>

#include "core/numbers.h"
#include "editor/model/white_space.h"

namespace zuvan {

std::vector<std::string> ffmpeg_prefix() {
  return {"-hide_banner", "-nostdin", "-v", "error", "-y", "-progress", "pipe:1", "-nostats"};
}

std::optional<double> progress_seconds(std::string_view line) {
  constexpr std::string_view kKey = "out_time_us=";
  if (!line.starts_with(kKey)) return std::nullopt;
  const auto value = numbers::parse_double(trim_white_space(line.substr(kKey.size())));
  if (!value) return std::nullopt;
  // "out_time_us=2500000" gives 2.5 seconds.
  return *value / 1'000'000;
}

// For seconds 12, span 10, offset 20 and total 60, the position is clamped to 10 and the result is
// 30/60 = 0.5. A negative span counts as 0.
double run_fraction(double seconds, double span, double offset, double total) {
  const double position = numbers::clamp(seconds, 0, std::max(span, 0.0));
  return numbers::clamp((position + offset) / total, 0, 1);
}

bool progress_due(std::chrono::nanoseconds since_last, double last_fraction, double fraction) {
  // 149'999'999 ns means 150 ms or more.
  if (since_last.count() > 149'999'999) return true;
  if (!(fraction < 1)) return true;  // 1 or more, or not a number
  const double rise = fraction - last_fraction;
  return !(rise < 0.02);
}

}  // namespace zuvan
