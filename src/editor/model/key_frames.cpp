#include "editor/model/key_frames.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/numbers.h"
#include "editor/model/edit_times.h"
#include "editor/model/white_space.h"

namespace zuvan {

namespace {

// A time of the listing on the file's own time line, to the microsecond.
std::optional<double> listed_time(std::string_view text, double start) {
  const auto value = numbers::parse_double(trim_white_space(text));
  if (!value || !std::isfinite(*value)) return std::nullopt;
  const double time = numbers::round_half_away((*value - start) * 1'000'000.0) / 1'000'000.0;
  if (!std::isfinite(time)) return std::nullopt;
  return time;
}

}  // namespace

ListingInterval packet_list_interval(double from, double to, double start) {
  return {numbers::fixed_decimals(std::max(from, 0.0) + start, 3),
          numbers::fixed_decimals(std::max(from, to) + start, 3)};
}

ListingInterval before_start_interval(double start) {
  constexpr double kBefore = 3600;
  return {numbers::fixed_decimals(start - kBefore, 3), numbers::fixed_decimals(start, 3)};
}

std::vector<std::string> packet_list_args(std::uint64_t video_index, double from, double to,
                                          double start) {
  return packet_list_args(video_index, packet_list_interval(from, to, start));
}

std::vector<std::string> packet_list_args(std::uint64_t video_index,
                                          const ListingInterval& interval) {
  return {"-v",
          "error",
          "-select_streams",
          numbers::integer(video_index),
          "-read_intervals",
          interval.start + "%" + interval.end,
          "-show_entries",
          "packet=pts_time,dts_time,flags",
          "-of",
          "csv=p=0"};
}

std::optional<VideoPacket> read_packet_line(std::string_view line, double start) {
  line = trim_white_space(line);
  const auto first = line.find(',');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = line.find(',', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto pts = listed_time(line.substr(0, first), start);
  if (!pts) return std::nullopt;
  const std::string_view flags = line.substr(second + 1);
  return VideoPacket{*pts, listed_time(line.substr(first + 1, second - first - 1), start),
                     !flags.empty() && flags.front() == 'K'};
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

std::vector<double> key_frames_of(const std::vector<VideoPacket>& packets) {
  std::vector<double> times;
  for (const auto& p : packets) {
    if (p.key) times.push_back(p.pts);
  }
  sort_key_frames(times);
  return times;
}

void PacketReader::line(std::string_view text, std::optional<SliceOrder> order) {
  if (auto p = read_packet_line(text, start_)) {
    p->order = order;
    packets_.push_back(*p);
  }
}

}  // namespace zuvan
