#include "editor/model/key_frames.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/numbers.h"
#include "editor/model/edit_times.h"
#include "editor/model/white_space.h"

namespace zuvan {

namespace {

// A time of the listing, as its text reads (`value`), on the file's own time line, to the
// microsecond.
std::optional<double> listed_time(std::optional<double> value, double start) {
  if (!value || !std::isfinite(*value)) return std::nullopt;
  const double time = numbers::round_half_away((*value - start) * 1'000'000.0) / 1'000'000.0;
  if (!std::isfinite(time)) return std::nullopt;
  return time;
}

std::optional<double> listed_time(std::string_view text, double start) {
  return listed_time(numbers::parse_double(trim_white_space(text)), start);
}

// The fields of a listing line "pts,dts,flags"; none without both commas.
struct PacketFields {
  std::string_view pts, dts, flags;
};

std::optional<PacketFields> packet_fields(std::string_view line) {
  line = trim_white_space(line);
  const auto first = line.find(',');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = line.find(',', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  return PacketFields{line.substr(0, first), line.substr(first + 1, second - first - 1),
                      line.substr(second + 1)};
}

bool key_flag(std::string_view flags) {
  return !flags.empty() && flags.front() == 'K';
}

void show_in_counted_order(std::vector<VideoPacket>& packets);

// How far before the start a listing is sought to reach the file's first packet.
constexpr double kBeforeStart = 3600;

}  // namespace

ListingInterval packet_list_interval(double from, double to, double start) {
  // A seek to the start lands where the demuxer finds a key frame to show it from, which in an
  // MP4 whose edit list hides the pictures before its start is past them (at 0.68 s of a file
  // whose first picture shows at 0); a copy from the start reads them all.
  const double sought = from <= 0 ? start - kBeforeStart : from + start;
  return {numbers::fixed_decimals(sought, 3),
          numbers::fixed_decimals(std::max(from, to) + start, 3)};
}

ListingInterval before_start_interval(double start) {
  return {numbers::fixed_decimals(start - kBeforeStart, 3), numbers::fixed_decimals(start, 3)};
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
  const auto fields = packet_fields(line);
  if (!fields) return std::nullopt;
  const auto pts = listed_time(fields->pts, start);
  if (!pts) return std::nullopt;
  return VideoPacket{*pts, listed_time(fields->dts, start), key_flag(fields->flags)};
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

std::vector<double> key_frames_of(std::span<const VideoPacket> packets) {
  std::vector<double> times;
  for (const auto& p : packets) {
    if (p.key) times.push_back(p.pts);
  }
  sort_key_frames(times);
  return times;
}

void PacketReader::line(std::string_view text, std::optional<SliceOrder> order, bool placeholder) {
  const auto fields = packet_fields(text);
  if (!fields) return;
  packet(numbers::parse_double(trim_white_space(fields->pts)),
         numbers::parse_double(trim_white_space(fields->dts)), key_flag(fields->flags), order,
         placeholder);
}

void PacketReader::packet(std::optional<double> pts, std::optional<double> dts, bool key,
                          std::optional<SliceOrder> order, bool placeholder) {
  const auto shown = listed_time(pts, start_);
  const auto decoded = listed_time(dts, start_);
  // A packet without a presentation time but with a decoding time is kept to be placed.
  if (!shown && !decoded) return;
  VideoPacket& p = packets_.emplace_back(VideoPacket{shown.value_or(0), decoded, key});
  p.order = order;
  p.placeholder = placeholder;
  timed_.push_back(shown.has_value());
}

void PacketReader::reserve(std::size_t count) {
  packets_.reserve(count);
  timed_.reserve(count);
}

std::vector<VideoPacket> PacketReader::take() {
  std::vector<bool> timed = std::move(timed_);
  if (std::all_of(timed.begin(), timed.end(), [](bool t) { return t; })) {
    if (counted_orders_) show_in_counted_order(packets_);
    return std::move(packets_);
  }
  return place_untimed_packets(std::move(packets_), timed, counted_orders_, skipped_);
}

double passed_over_at_start(double first, double second, double third) {
  return std::max((second - first) - (third - second), 0.0);
}

double decoding_step(std::span<const VideoPacket> packets) {
  double step = 0;
  for (std::size_t i = 1; i < packets.size(); ++i) {
    if (!packets[i].dts || !packets[i - 1].dts) continue;
    const double d = *packets[i].dts - *packets[i - 1].dts;
    if (d > kSameInstant && (step == 0 || d < step)) step = d;
  }
  return step;
}

namespace {

// The order H.264 and HEVC pictures are shown in: for each packet in the order decoded, the
// stretch between IDR pictures it belongs to, then its full order count (the lowest bits carried
// over as a decoder carries them, from the last reference picture).
std::vector<std::pair<std::int64_t, std::int64_t>> h264_shown_order(
    const std::vector<VideoPacket>& packets) {
  std::vector<std::pair<std::int64_t, std::int64_t>> keys;
  std::int64_t period = 0;
  std::int64_t prev_msb = 0;
  std::int64_t prev_lsb = 0;
  for (const auto& p : packets) {
    const SliceOrder& o = *p.order;
    const std::int64_t cycle = o.poc_cycle;
    const std::int64_t lsb = o.poc_lsb;
    if (o.idr) {
      if (!keys.empty()) ++period;
      prev_msb = 0;
      prev_lsb = 0;
    }
    std::int64_t msb = prev_msb;
    if (lsb < prev_lsb && prev_lsb - lsb >= cycle / 2) msb += cycle;
    if (lsb > prev_lsb && lsb - prev_lsb > cycle / 2) msb -= cycle;
    keys.emplace_back(period, msb + lsb);
    if (o.reference) {
      prev_msb = msb;
      prev_lsb = lsb;
    }
  }
  return keys;
}

// Where the packets from the first of `packets` with an order count on are each shown at their
// decoding time although their order counts show some of them before a packet decoded earlier
// (a file whose offsets between the two were lost), gives them those same times in the order
// the counts show them in, as a decoder shows them: key frames, which start that order afresh,
// keep theirs, and a stretch ends where the pictures decoded are those shown before its end.
// Packets before it, whose counts can't be read, are left as they are.
void show_in_counted_order(std::vector<VideoPacket>& packets) {
  const auto first = std::find_if(packets.begin(), packets.end(),
                                  [](const VideoPacket& p) { return p.order.has_value(); });
  // Told in place: most listings are timed otherwise, and a copy of a long one is costly.
  const bool timed_as_decoded =
      first != packets.end() && std::all_of(first, packets.end(), [](const VideoPacket& p) {
        return p.order && p.dts && *p.dts == p.pts;
      });
  if (!timed_as_decoded) return;
  const std::vector<VideoPacket> counted(first, packets.end());
  const auto shown = h264_shown_order(counted);
  if (std::is_sorted(shown.begin(), shown.end())) return;
  std::vector<std::size_t> by_shown(counted.size());
  for (std::size_t i = 0; i < by_shown.size(); ++i)
    by_shown[i] = i;
  std::stable_sort(by_shown.begin(), by_shown.end(),
                   [&](std::size_t a, std::size_t b) { return shown[a] < shown[b]; });
  std::vector<double> times;
  times.reserve(counted.size());
  for (const auto& p : counted)
    times.push_back(p.pts);
  std::sort(times.begin(), times.end());
  for (std::size_t rank = 0; rank < by_shown.size(); ++rank)
    (first + static_cast<std::ptrdiff_t>(by_shown[rank]))->pts = times[rank];
}

}  // namespace

std::vector<VideoPacket> place_untimed_packets(std::vector<VideoPacket> packets,
                                               const std::vector<bool>& timed, bool counted_orders,
                                               double skipped) {
  const auto first = std::find_if(packets.begin(), packets.end(), [](const VideoPacket& p) {
    return p.key && p.dts && !p.placeholder;
  });
  const bool all_dts = std::all_of(packets.begin(), packets.end(),
                                   [](const VideoPacket& p) { return p.dts.has_value(); });
  std::vector<VideoPacket> placed(first, packets.end());
  std::vector<bool> given(timed.begin() + (first - packets.begin()), timed.end());
  for (std::size_t i = 0; i < placed.size(); ++i) {
    if (!placed[i].placeholder) continue;
    given[i] = true;
    placed[i].key = false;
  }
  const double step = all_dts ? decoding_step(placed) : 0;
  if (placed.empty() || step <= 0) {
    // Nothing to place them by: only the packets with a time count.
    std::vector<VideoPacket> kept;
    for (std::size_t i = 0; i < packets.size(); ++i) {
      if (timed[i]) kept.push_back(packets[i]);
    }
    return kept;
  }
  const std::size_t n = placed.size();
  // Each packet's place in the order shown, as a pair to sort by.
  std::vector<std::pair<std::int64_t, std::int64_t>> shown(n);
  const bool ordered =
      counted_orders && std::all_of(placed.begin(), placed.end(),
                                    [](const VideoPacket& p) { return p.order.has_value(); });
  if (ordered) {
    shown = h264_shown_order(placed);
  } else {
    // A picture without a time is shown after the timed ones decoded after it, up to the next
    // one without a time; a timed one is shown where it is decoded (in halves, to sort).
    for (std::size_t i = 0; i < n; ++i) {
      std::size_t next = i + 1;
      while (!given[i] && next < n && given[next])
        ++next;
      const std::int64_t at = static_cast<std::int64_t>(given[i] ? 2 * i : 2 * next - 1);
      shown[i] = {0, at};
    }
  }
  std::vector<std::size_t> by_shown(n);
  for (std::size_t i = 0; i < n; ++i)
    by_shown[i] = i;
  std::stable_sort(by_shown.begin(), by_shown.end(),
                   [&](std::size_t a, std::size_t b) { return shown[a] < shown[b]; });
  const double from = *placed.front().dts - skipped;
  for (std::size_t rank = 0; rank < n; ++rank) {
    VideoPacket& p = placed[by_shown[rank]];
    p.pts = numbers::round_half_away((from + step * static_cast<double>(rank)) * 1'000'000.0) /
            1'000'000.0;
    p.counted = true;
  }
  return placed;
}

}  // namespace zuvan
