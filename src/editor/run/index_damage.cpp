#include "editor/run/index_damage.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "editor/model/format_traits.h"
#include "editor/run/demux_input.h"
#include "editor/run/held_input.h"
#include "editor/run/timed_packets.h"

namespace zuvan {

namespace {

// One entry of the index: where its bytes lie, and which it is (its track's place among those
// read and its number in that track's index).
struct Placed {
  std::int64_t pos = 0;
  std::int64_t size = 0;
  std::uint32_t track = 0;
  std::int32_t n = 0;
};

// The tracks whose entries are read, each with the entry it stands at.
struct IndexTrack {
  AVStream* stream = nullptr;
  bool picture = false;
  int count = 0;
  int next = 0;
  std::int64_t last_pos = INT64_MIN;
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

// The entries of `next` (given in the order of their places in a file of `size` bytes, none
// at its end) that are damaged: of no bytes, before any packet can lie, or whose bytes another
// entry claims too; each entry's bytes end before the next one's begin. Packets whose bytes run
// past the file's end are those of a file cut off, whose plan ends where its data does
// (readable_part), not damage. An entry may be found more than once.
template <class Next>
std::vector<Placed> damaged_in_order(std::int64_t size, const Next& next) {
  std::vector<Placed> found;
  std::optional<Placed> before;  // the entry whose bytes in the file reach furthest so far
  while (const auto e = next()) {
    if (e->pos + e->size > size) continue;
    if (e->size <= 0 || e->pos < kFirstBox) {
      found.push_back(*e);
      continue;
    }
    if (before && before->pos + before->size > e->pos) {
      found.push_back(*e);
      found.push_back(*before);
    }
    if (!before || e->pos + e->size > before->pos + before->size) before = *e;
  }
  return found;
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
  std::vector<IndexTrack> tracks;
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    AVStream* stream = context.streams[i];
    const bool picture = video != nullptr && i == video->index;
    if (!picture && stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    tracks.push_back({stream, picture, lib.index_entries_count(stream), 0, INT64_MIN});
  }
  // The entry `n` of `track`, where it counts (entries hidden before the file's start do not).
  const auto entry_of = [&](const IndexTrack& track, int n) -> const AVIndexEntry* {
    const AVIndexEntry* e = lib.index_entry(track.stream, n);
    return e == nullptr || (e->flags & AVINDEX_DISCARD_FRAME) != 0 ? nullptr : e;
  };
  // A track's chunks lie in the file in the order of their times unless its index says
  // otherwise (a damaged or an odd one): the tracks' entries are then walked in the order of
  // their places as they stand, without a copy. Where one track's are out of that order, all of
  // them are copied and sorted.
  bool ordered = true;
  const auto next_in_place = [&]() -> std::optional<Placed> {
    IndexTrack* first = nullptr;
    const AVIndexEntry* first_entry = nullptr;
    for (auto& t : tracks) {
      while (t.next < t.count && entry_of(t, t.next) == nullptr)
        ++t.next;
      if (t.next >= t.count) continue;
      const AVIndexEntry* e = entry_of(t, t.next);
      if (first == nullptr || e->pos < first_entry->pos) {
        first = &t;
        first_entry = e;
      }
    }
    if (first == nullptr) return std::nullopt;
    if (first_entry->pos < first->last_pos) {
      ordered = false;
      return std::nullopt;
    }
    first->last_pos = first_entry->pos;
    const Placed placed{first_entry->pos, first_entry->size,
                        static_cast<std::uint32_t>(first - tracks.data()), first->next};
    ++first->next;
    return placed;
  };
  const auto size = static_cast<std::int64_t>(file_size);
  auto found = damaged_in_order(size, next_in_place);
  if (!ordered) {
    std::vector<Placed> entries;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
      for (int n = 0; n < tracks[t].count; ++n) {
        if (const AVIndexEntry* e = entry_of(tracks[t], n)) {
          entries.push_back({e->pos, e->size, static_cast<std::uint32_t>(t), n});
        }
      }
    }
    std::sort(entries.begin(), entries.end(),
              [](const Placed& a, const Placed& b) { return a.pos < b.pos; });
    std::size_t at = 0;
    found = damaged_in_order(size, [&]() -> std::optional<Placed> {
      if (at == entries.size()) return std::nullopt;
      return entries[at++];
    });
  }
  // An entry found twice (claiming bytes with two others) counts once.
  std::sort(found.begin(), found.end(), [](const Placed& a, const Placed& b) {
    return std::pair(a.track, a.n) < std::pair(b.track, b.n);
  });
  found.erase(std::unique(found.begin(), found.end(),
                          [](const Placed& a, const Placed& b) {
                            return a.track == b.track && a.n == b.n;
                          }),
              found.end());
  DamagedEntries damaged;
  for (const auto& p : found) {
    const IndexTrack& track = tracks[p.track];
    const AVRational base = track.stream->time_base;
    const double at =
        static_cast<double>(lib.index_entry(track.stream, p.n)->timestamp) * base.num / base.den -
        info.start;
    (track.picture ? damaged.pictures : damaged.sound).push_back(at);
  }
  if (held) tools.held->give_back(std::move(*held));
  std::sort(damaged.pictures.begin(), damaged.pictures.end());
  std::sort(damaged.sound.begin(), damaged.sound.end());
  return damaged;
}

}  // namespace zuvan
