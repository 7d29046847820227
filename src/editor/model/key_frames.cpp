#include "editor/model/key_frames.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/numbers.h"
#include "editor/model/edit_times.h"
#include "editor/model/white_space.h"

namespace zuvan {

std::vector<std::string> key_frame_args(std::uint64_t video_index, double from, double to,
                                        double start) {
  const double a = std::max(from, 0.0) + start;
  const double b = std::max(from, to) + start;
  return {"-v",
          "error",
          "-select_streams",
          numbers::integer(video_index),
          "-read_intervals",
          numbers::fixed_decimals(a, 3) + "%" + numbers::fixed_decimals(b, 3),
          "-show_entries",
          "packet=pts_time,flags",
          "-of",
          "csv=p=0"};
}

std::optional<double> key_frame_time(std::string_view line, double start) {
  line = trim_white_space(line);
  const auto comma = line.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  if (comma + 1 >= line.size() || line[comma + 1] != 'K') return std::nullopt;
  const auto pts = numbers::parse_double(line.substr(0, comma));
  if (!pts || !std::isfinite(*pts)) return std::nullopt;
  const double time = numbers::round_half_away((*pts - start) * 1'000'000.0) / 1'000'000.0;
  if (!std::isfinite(time)) return std::nullopt;
  return time;
}

void sort_key_frames(std::vector<double>& times) {
  std::sort(times.begin(), times.end());
  std::vector<double> kept;
  kept.reserve(times.size());
  for (double t : times) {
    if (kept.empty() || t - kept.back() > kSameInstant) kept.push_back(t);
  }
  times = std::move(kept);
}

void KeyFrameReader::line(std::string_view text) {
  if (const auto t = key_frame_time(text, start_)) times_.push_back(*t);
}

std::vector<double> KeyFrameReader::take() {
  if (times_.size() >= 2) sort_key_frames(times_);
  return std::move(times_);
}

}  // namespace zuvan
