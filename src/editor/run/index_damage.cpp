#include "editor/run/index_damage.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>

#include "editor/model/format_traits.h"
#include "editor/run/demux_input.h"
#include "editor/run/held_input.h"
#include "editor/run/timed_packets.h"

namespace zuvan {

namespace {

// One entry of the index: where its bytes lie, whose it is and when it is decoded.
struct Entry {
  std::int64_t pos = 0;
  std::int64_t size = 0;
  unsigned stream = 0;
  double at = 0;  // seconds on the file's own time line
  bool damaged = false;
};

// The smallest box an MP4 file starts with: no packet's bytes lie before its end.
constexpr std::int64_t kFirstBox = 8;

// How long the packets of every track may stop before the stop is data missing: far longer
// than each track's packets follow each other, and longer than a quarter of a second.
constexpr double kLeastGap = 0.25;
constexpr double kGapSteps = 5;

// How far apart most of `packets` (one track's) follow each other in time: the median step.
double usual_step(const std::vector<TimedPacket>& packets) {
  std::vector<double> times;
  times.reserve(packets.size());
  for (const auto& p : packets)
    times.push_back(p.at);
  std::sort(times.begin(), times.end());
  std::vector<double> steps;
  for (std::size_t i = 1; i < times.size(); ++i) {
    if (times[i] - times[i - 1] > 1e-6) steps.push_back(times[i] - times[i - 1]);
  }
  if (steps.empty()) return 0;
  const auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
  std::nth_element(steps.begin(), middle, steps.end());
  return *middle;
}

// One packet's time and where it ends, whichever track's.
struct Span {
  double at = 0;
  double end = 0;
};

// What an MPEG-TS or Matroska file can't give whole, from every packet it lists (nothing is
// decoded): the packets its reader finds damaged (an MPEG-TS packet lost, whose continuity count
// skips) and the stretches where the packets of all its tracks stop and go on later (bytes
// missing or overwritten, over which the reader finds its way to the next packet). One track
// pausing while another goes on (pictures of a variable rate) is no data missing.
Result<DamagedEntries> damaged_stream_packets(const EditTools& tools, const MediaInfo& info,
                                              const ToolLimits& limits) {
  const StreamInfo* video = real_video_stream(info);
  ZUVAN_TAKE(file, read_timed_packets(tools, info.path, info.start, {}, limits));
  DamagedEntries damaged;
  std::vector<Span> spans;
  double least_gap = kLeastGap;
  for (const auto& track : file.tracks) {
    const bool picture = video != nullptr && track.index == video->index;
    if (!picture && track.kind != StreamKind::Audio) continue;
    const double step = usual_step(track.packets);
    least_gap = std::max(least_gap, kGapSteps * step);
    for (const auto& p : track.packets) {
      if (p.corrupt) (picture ? damaged.pictures : damaged.sound).push_back(p.at);
      spans.push_back({p.at, p.at + (p.length > 0 ? p.length : step)});
    }
  }
  std::sort(damaged.pictures.begin(), damaged.pictures.end());
  std::sort(damaged.sound.begin(), damaged.sound.end());
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.at < b.at; });
  double ended = spans.empty() ? 0.0 : spans.front().end;  // where every packet so far ends
  for (const auto& span : spans) {
    if (span.at - ended > least_gap) damaged.missing.push_back({ended, span.at});
    ended = std::max(ended, span.end);
  }
  return damaged;
}

}  // namespace

Result<DamagedEntries> damaged_index_entries(const EditTools& tools, const MediaInfo& info,
                                             const ToolLimits& limits) {
  if (tools.demux == nullptr || info.raw) return DamagedEntries{};
  const FormatTraits traits = format_traits(info.format);
  if (traits.damage_shows_in_packets_read) return damaged_stream_packets(tools, info, limits);
  if (!traits.every_packet_indexed) return DamagedEntries{};
  const StreamInfo* video = real_video_stream(info);
  std::error_code size_error;
  const auto file_size = std::filesystem::file_size(info.path, size_error);
  if (size_error) return DamagedEntries{};
  // The opening the answer or save holds has the index already read; else the file's headers
  // alone are read.
  auto held = tools.held != nullptr ? tools.held->take(info.path) : std::nullopt;
  std::optional<DemuxInput> own;
  if (!held) {
    ZUVAN_TAKE(opened, DemuxInput::open(*tools.demux, info.path, limits, true));
    own.emplace(std::move(opened));
  }
  DemuxInput& input = held ? held->input : *own;
  const DemuxLibrary& lib = input.library();
  const AVFormatContext& context = *input.context();
  std::vector<Entry> entries;
  std::size_t count = 0;
  for (unsigned i = 0; i < context.nb_streams; ++i)
    count += static_cast<std::size_t>(lib.index_entries_count(context.streams[i]));
  entries.reserve(count);
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    const AVStream* stream = context.streams[i];
    const bool picture = video != nullptr && i == video->index;
    if (!picture && stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    const int entries_of_stream = lib.index_entries_count(stream);
    for (int n = 0; n < entries_of_stream; ++n) {
      const AVIndexEntry* e = lib.index_entry(const_cast<AVStream*>(stream), n);
      if (e == nullptr || (e->flags & AVINDEX_DISCARD_FRAME) != 0) continue;
      const double at =
          static_cast<double>(e->timestamp) * stream->time_base.num / stream->time_base.den -
          info.start;
      entries.push_back({e->pos, e->size, i, at, false});
    }
  }
  if (held) tools.held->give_back(std::move(*held));
  // Sorted by where their bytes lie: each entry's bytes end before the next one's begin.
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.pos < b.pos; });
  // Packets whose bytes run past the file's end are those of a file cut off, whose plan ends
  // where its data does (readable_part), not damage.
  const auto size = static_cast<std::int64_t>(file_size);
  Entry* before = nullptr;  // the last entry whose bytes lie in the file
  for (auto& e : entries) {
    if (e.pos + e.size > size) continue;
    if (e.size <= 0 || e.pos < kFirstBox) {
      e.damaged = true;
      continue;
    }
    if (before != nullptr && before->pos + before->size > e.pos) {
      e.damaged = true;
      before->damaged = true;
    }
    if (before == nullptr || e.pos + e.size > before->pos + before->size) before = &e;
  }
  DamagedEntries damaged;
  for (const auto& e : entries) {
    if (!e.damaged) continue;
    const bool picture = video != nullptr && e.stream == video->index;
    (picture ? damaged.pictures : damaged.sound).push_back(e.at);
  }
  std::sort(damaged.pictures.begin(), damaged.pictures.end());
  std::sort(damaged.sound.begin(), damaged.sound.end());
  return damaged;
}

}  // namespace zuvan
