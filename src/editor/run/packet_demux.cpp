#include "editor/run/packet_demux.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/numbers.h"
#include "editor/model/format_traits.h"
#include "editor/model/tool_failure.h"
#include "editor/model/track_selection.h"
#include "editor/run/demux_input.h"
#include "raw/picture_order.h"

namespace zuvan {

namespace {

// An interval end as the listing's seek and end take it, in microseconds.
std::int64_t micros(const std::string& seconds) {
  return std::llround(numbers::parse_double(seconds).value_or(0.0) * 1'000'000.0);
}

std::atomic<std::uint64_t> reads{0};

// The next packet of `context`, counted (listing_reads).
int read_counted(const DemuxLibrary& lib, AVFormatContext* context, AVPacket* packet) {
  ++reads;
  return lib.read_frame(context, packet);
}

// An MPEG-4 packet of at most this many bytes holds no picture (a "not coded" VOP: its start
// code and a few bits); the smallest coded picture of the smallest size takes more.
constexpr int kPlaceholderBytes = 8;

// The decoding times that an MPEG-4 stream in a file that gives it no presentation times passes
// over after its first packet: the empty places an encoder's delay leaves at the start of an
// Xvid AVI (its packets' decoding times go 0, 0.16, 0.20, ...). Read from the file's first three
// packets of the stream, in the stream's time base; 0 where they show no such gap, can't be read
// or `listed_first` is the file's first packet.
std::int64_t skipped_at_start(const DemuxLibrary& lib, AVFormatContext* context, int index,
                              std::int64_t listed_first) {
  if (lib.seek_file(context, -1, -INT64_MAX, context->start_time, INT64_MAX, 0) < 0) return 0;
  std::vector<std::int64_t> times;
  const OwnedPacket packet = new_packet(lib);
  if (!packet) return 0;
  while (times.size() < 3 && lib.read_frame(context, packet.get()) == 0) {
    if (packet->stream_index == index && packet->dts != AV_NOPTS_VALUE)
      times.push_back(packet->dts);
    lib.packet_unref(packet.get());
  }
  if (times.size() < 3 || listed_first <= times[0]) return 0;
  return std::llround(passed_over_at_start(
      static_cast<double>(times[0]), static_cast<double>(times[1]), static_cast<double>(times[2])));
}

// About how many packets of `stream` a reading from `start` to `end` (microseconds) gives: the
// stream's rate over the stretch and the pictures back to the key frame its seek lands on, at
// most the stream's count where the file gives it. Growing a reading's lists packet by packet
// copies them over and over.
std::size_t expected_packets(const AVStream& stream, std::int64_t start, std::int64_t end) {
  const AVRational rate = stream.avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0 || end <= start) return 0;
  constexpr double kLanding = 256;
  constexpr double kMost = 1 << 22;
  double count = static_cast<double>(end - start) / AV_TIME_BASE * rate.num / rate.den + kLanding;
  if (stream.nb_frames > 0) count = std::min(count, static_cast<double>(stream.nb_frames));
  return static_cast<std::size_t>(std::min(count, kMost));
}

}  // namespace

std::uint64_t listing_reads() {
  return reads.load();
}

Result<std::vector<VideoPacket>> demux_video_packets(const DemuxLibrary& lib, const MediaInfo& info,
                                                     std::uint64_t video_index, double from,
                                                     double to, const ToolLimits& limits,
                                                     ListedPackets kinds) {
  ZUVAN_TAKE(input, DemuxInput::open(lib, info.path, limits));
  return demux_video_packets(input, info, video_index, from, to, kinds);
}

namespace {

// What a reading records of each packet it lists beside the packet, for the windows that
// are cut out of it (demux_video_windows).
struct ReadingMarks {
  std::vector<std::int64_t> places;     // each packet's byte position in the file
  std::vector<std::int64_t> positions;  // each packet's position of the listing, in microseconds
  // The packet that ended the reading; none where the file or its readable data ended.
  std::optional<std::int64_t> stop_place;
  // Each packet's listing depends on that packet alone: every packet has its presentation
  // time, and no packet changes the parameter sets that the pictures after it are read with.
  bool per_packet = true;
};

// Before a listing's packets are read: every stream but `index` passed over (`video_discard` of
// it) and the file sought to `start` (microseconds), as ffprobe seeks to a read interval.
Status seek_listing(DemuxInput& input, int index, std::int64_t start, AVDiscard video_discard) {
  const DemuxLibrary& lib = input.library();
  AVFormatContext* context = input.context();
  // As ffprobe does for the streams it does not list: the demuxer passes over their packets.
  // The stream listed is read whatever an earlier listing of the opening passed over.
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    context->streams[i]->discard = static_cast<int>(i) == index ? video_discard : AVDISCARD_ALL;
  }
  // Every picture timed, as the tools' listings and saves have them (FormatTraits).
  if (format_traits(context->iformat->name).times_only_at_packet_starts) {
    context->flags |= AVFMT_FLAG_GENPTS;
  }
  if (const int code = lib.seek_file(context, -1, -INT64_MAX, start, INT64_MAX, 0); code < 0) {
    return input.failed(code);
  }
  return {};
}

// One reading of the packets of stream `index` from `start` to the first packet at or past
// `end` (microseconds): `video_discard` is what the demuxer is asked to pass over of it; with
// `keys_only` only its key packets are kept. `marks`, when given, records each packet's place.
Result<std::vector<VideoPacket>> read_video_packets(DemuxInput& input, const MediaInfo& info,
                                                    int index, std::int64_t start, std::int64_t end,
                                                    AVDiscard video_discard, bool keys_only,
                                                    ReadingMarks* marks = nullptr) {
  const DemuxLibrary& lib = input.library();
  AVFormatContext* context = input.context();
  const AVRational base = context->streams[index]->time_base;
  ZUVAN_CHECK(seek_listing(input, index, start, video_discard));
  const OwnedPacket packet = new_packet(lib);
  if (!packet) return error(describe_tool_failure("Cannot allocate memory"));
  // H.264 and HEVC pictures carry their place in the order pictures are shown, which a join of
  // two stretches must keep rising (edit_plan's cuts), and which places the pictures of a file
  // that gives them no presentation times. It is counted from the pictures before, so a
  // listing of the key frames alone gives none.
  const AVCodecParameters* codec = context->streams[index]->codecpar;
  PacketReader reader(info.start,
                      codec->codec_id == AV_CODEC_ID_H264 || codec->codec_id == AV_CODEC_ID_HEVC);
  const Bytes extradata(codec->extradata, codec->extradata != nullptr
                                              ? static_cast<std::size_t>(codec->extradata_size)
                                              : 0);
  std::optional<H264OrderReader> h264;
  std::optional<HevcOrderReader> hevc;
  const bool mpeg4 = codec->codec_id == AV_CODEC_ID_MPEG4;
  // The bytes of each NAL unit's length in an H.264 stream's packets.
  std::optional<std::size_t> h264_nals;
  if (codec->codec_id == AV_CODEC_ID_H264) h264_nals = h264_length_size(extradata);
  if (!keys_only && codec->codec_id == AV_CODEC_ID_H264) h264.emplace(extradata);
  if (!keys_only && codec->codec_id == AV_CODEC_ID_HEVC) hevc.emplace(extradata);
  if (!keys_only) {
    const std::size_t expected = expected_packets(*context->streams[index], start, end);
    reader.reserve(expected);
    if (marks != nullptr) {
      marks->places.reserve(expected);
      marks->positions.reserve(expected);
    }
  }
  // The position of the listing: the container's start until a packet of the stream gives
  // its own (its decoding time where it has no presentation time, where ffprobe would read on
  // to the file's end); the listing ends at the first packet at or past the interval's end. A
  // read that fails ends it as the end of the file does.
  std::int64_t position = context->start_time;
  std::optional<std::int64_t> first_dts;
  while (read_counted(lib, context, packet.get()) == 0) {
    bool ours = packet->stream_index == index;
    const std::int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (ours && time != AV_NOPTS_VALUE) {
      position = lib.rescale_q(time, base, AVRational{1, AV_TIME_BASE});
    }
    if (ours && position != AV_NOPTS_VALUE && position >= end) {
      if (marks != nullptr) marks->stop_place = packet->pos;
      break;
    }
    // A picture that starts a gradual refresh is flagged as a key frame, but a copy that
    // starts there shows its first pictures broken or not at all: it is no key frame here.
    bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
    if (ours && key && h264_nals && packet->data != nullptr && packet->size > 0 &&
        h264_gradual_refresh(Bytes(packet->data, static_cast<std::size_t>(packet->size)),
                             *h264_nals)) {
      key = false;
    }
    if (ours && keys_only && !key) ours = false;
    if (ours) {
      std::optional<SliceOrder> picture;
      if (packet->data != nullptr && packet->size > 0) {
        const Bytes data(packet->data, static_cast<std::size_t>(packet->size));
        if (h264) picture = h264->packet(data);
        if (hevc) picture = hevc->packet(data);
      }
      if (!first_dts) first_dts = packet->dts;
      if (marks != nullptr) {
        marks->places.push_back(packet->pos);
        marks->positions.push_back(position);
        if (packet->pts == AV_NOPTS_VALUE) marks->per_packet = false;
      }
      reader.packet(ffprobe_seconds(packet->pts, base), ffprobe_seconds(packet->dts, base), key,
                    picture, mpeg4 && packet->size <= kPlaceholderBytes);
    }
    lib.packet_unref(packet.get());
    if (input.stop_asked()) return input.stopped();
  }
  if (input.stop_asked()) return input.stopped();
  if (marks != nullptr &&
      ((h264 && h264->sets_changed()) || (hevc && hevc->sets_changed()) || mpeg4)) {
    marks->per_packet = false;
  }
  // Pictures without times are placed from the listing's first packet: where that is not the
  // file's first, the places the file passed over before it are taken off.
  if (mpeg4 && first_dts && *first_dts != AV_NOPTS_VALUE) {
    const std::int64_t skipped = skipped_at_start(lib, context, index, *first_dts);
    reader.skipped_before(static_cast<double>(skipped) * base.num / base.den);
  }
  return reader.take();
}

}  // namespace

Result<std::vector<VideoPacket>> demux_video_packets(DemuxInput& input, const MediaInfo& info,
                                                     std::uint64_t video_index, double from,
                                                     double to, ListedPackets kinds) {
  return demux_video_packets(input, info, video_index, packet_list_interval(from, to, info.start),
                             kinds);
}

Result<std::vector<VideoPacket>> demux_video_packets(DemuxInput& input, const MediaInfo& info,
                                                     std::uint64_t video_index,
                                                     const ListingInterval& interval,
                                                     ListedPackets kinds) {
  if (video_index >= input.context()->nb_streams) {
    return error(describe_tool_failure("the file has no stream " + numbers::integer(video_index)));
  }
  const int index = static_cast<int>(video_index);
  const std::int64_t start = micros(interval.start);
  const std::int64_t end = micros(interval.end);
  if (kinds == ListedPackets::All) {
    return read_video_packets(input, info, index, start, end, AVDISCARD_DEFAULT, false);
  }
  // The key frames alone: demuxers that can (MP4's) pass over the other packets without
  // reading them. MP4's then loses its count of the offsets between the times pictures are
  // decoded and shown, which only pictures stored out of order need: a video whose probe saw
  // them, or whose key frames come shown at another time than decoded, is read whole.
  const StreamInfo* stream = stream_by_index(info.streams, video_index);
  if (stream == nullptr || !stream->has_b_frames) {
    ZUVAN_TAKE(keys, read_video_packets(input, info, index, start, end, AVDISCARD_NONKEY, true));
    if (std::all_of(keys.begin(), keys.end(),
                    [](const VideoPacket& p) { return p.dts && *p.dts == p.pts; })) {
      return keys;
    }
  }
  return read_video_packets(input, info, index, start, end, AVDISCARD_DEFAULT, true);
}

namespace {

// Where a listing from `start` begins: the first packet of stream `index` that the seek to it
// reads; none where it reads none.
struct Landing {
  std::optional<std::int64_t> place;  // its byte position in the file
  std::int64_t dts = AV_NOPTS_VALUE;
  std::int64_t position = AV_NOPTS_VALUE;  // its presentation time, in microseconds
};

Result<Landing> landing_of(DemuxInput& input, int index, std::int64_t start) {
  const DemuxLibrary& lib = input.library();
  AVFormatContext* context = input.context();
  ZUVAN_CHECK(seek_listing(input, index, start, AVDISCARD_DEFAULT));
  const OwnedPacket packet = new_packet(lib);
  if (!packet) return error(describe_tool_failure("Cannot allocate memory"));
  // The packet is taken as the demuxer reads it, without the parser that each seek starts
  // afresh (an H.264 parser allocates its tables anew): its place in the file is the same,
  // and its times only group the listings (demux_video_windows finds each by its place).
  const int flags = context->flags;
  context->flags |= AVFMT_FLAG_NOPARSE | AVFMT_FLAG_NOFILLIN;
  struct Restore {
    AVFormatContext* context;
    int flags;
    ~Restore() { context->flags = flags; }
  } restore{context, flags};
  Landing landing;
  while (read_counted(lib, context, packet.get()) == 0) {
    if (packet->stream_index == index) {
      landing.place = packet->pos;
      landing.dts = packet->dts;
      if (packet->pts != AV_NOPTS_VALUE) {
        landing.position =
            lib.rescale_q(packet->pts, context->streams[index]->time_base, {1, AV_TIME_BASE});
      }
      lib.packet_unref(packet.get());
      break;
    }
    lib.packet_unref(packet.get());
    if (input.stop_asked()) return input.stopped();
  }
  if (input.stop_asked()) return input.stopped();
  return landing;
}

bool same_landing(const Landing& a, const Landing& b) {
  return a.place && a.place == b.place && a.dts == b.dts && a.position == b.position;
}

// The time of the key frame after each key frame of stream `index` in the file's index, by the
// earlier one's place in the file, in microseconds: about where the seeks of later starts land
// on the next one (a seek takes its start as a presentation time, the index gives decoding
// times).
std::unordered_map<std::int64_t, std::int64_t> next_key_times(const DemuxInput& input, int index) {
  const DemuxLibrary& lib = input.library();
  AVStream* stream = input.context()->streams[index];
  std::unordered_map<std::int64_t, std::int64_t> next;
  std::optional<std::int64_t> last;
  const int count = lib.index_entries_count(stream);
  for (int n = 0; n < count; ++n) {
    const AVIndexEntry* e = lib.index_entry(stream, n);
    if (e == nullptr || (e->flags & AVINDEX_KEYFRAME) == 0) continue;
    if (last) next[*last] = lib.rescale_q(e->timestamp, stream->time_base, {1, AV_TIME_BASE});
    last = e->pos;
  }
  return next;
}

// The key frames of stream `index` that the file's index gives, in the order of their times
// (in the stream's time base), each with its place; none where the index gives them out of
// order, without a place, or marks one as passed over (where a seek's search would skip it).
struct IndexKey {
  std::int64_t time = 0;
  std::int64_t place = 0;
};

std::vector<IndexKey> index_keys(const DemuxInput& input, int index) {
  const DemuxLibrary& lib = input.library();
  AVStream* stream = input.context()->streams[index];
  std::vector<IndexKey> keys;
  const int count = lib.index_entries_count(stream);
  for (int n = 0; n < count; ++n) {
    const AVIndexEntry* e = lib.index_entry(stream, n);
    if (e == nullptr || (e->flags & AVINDEX_DISCARD_FRAME) != 0) return {};
    if ((e->flags & AVINDEX_KEYFRAME) == 0) continue;
    if (e->pos < 0 || (!keys.empty() && e->timestamp <= keys.back().time)) return {};
    keys.push_back({e->timestamp, e->pos});
  }
  return keys;
}

// landing_of each of `starts` (see landings_of), told by the file's index instead of a seek
// each. A seek lands on the last key frame whose time in the index, moved by an amount the
// demuxer keeps for the track (the offset between its times shown and decoded), is at or before
// its start: that amount is found to the microsecond by seeks between the second key frame's
// neighbours, and then only the starts within a microsecond of where a key frame begins to be
// landed on are sought, with the first and the last start, which check the index's answer.
// None where a seek does not land as that tells (or on no key frame of the index), where
// another moving-picture track could be the one a seek is made on, or where the index gives fewer
// than three key frames.
Result<std::optional<std::vector<Landing>>> landings_by_index(
    DemuxInput& input, int index, const std::vector<std::int64_t>& starts) {
  using Guess = std::optional<std::vector<Landing>>;
  const AVFormatContext* context = input.context();
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* other = context->streams[i];
    if (static_cast<int>(i) != index && other->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
        (other->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) {
      return Guess();
    }
  }
  const std::vector<IndexKey> keys = index_keys(input, index);
  if (keys.size() < 3 || starts.empty()) return Guess();
  const AVRational base = context->streams[index]->time_base;
  if (base.num <= 0 || base.den <= 0) return Guess();
  // Times compared exactly as microseconds times the base's denominator (`den` is one
  // microsecond); none where one of them would not fit.
  const std::int64_t den = base.den;
  const std::int64_t tick = static_cast<std::int64_t>(base.num) * AV_TIME_BASE;
  std::vector<std::int64_t> scaled(keys.size());
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (__builtin_mul_overflow(keys[k].time, tick, &scaled[k])) return Guess();
  }
  const auto micros_of = [&](std::size_t k) {
    return input.library().rescale_q(keys[k].time, base, {1, AV_TIME_BASE});
  };
  // The key frame a seek to `start` lands on; none where it lands on no key frame.
  const auto sought_key = [&](std::int64_t start) -> Result<std::optional<std::size_t>> {
    ZUVAN_TAKE(sought, landing_of(input, index, start));
    const auto key = std::find_if(keys.begin(), keys.end(), [&](const IndexKey& k) {
      return sought.place && k.place == *sought.place;
    });
    if (key == keys.end()) return std::optional<std::size_t>();
    return std::optional<std::size_t>(static_cast<std::size_t>(key - keys.begin()));
  };
  // The first microsecond whose seek lands on the second key frame, between halfway from the
  // first and halfway to the third: the amount lies within that microsecond of it.
  std::int64_t before = (micros_of(0) + micros_of(1)) / 2;
  std::int64_t after = (micros_of(1) + micros_of(2)) / 2;
  ZUVAN_TAKE(low, sought_key(before));
  ZUVAN_TAKE(high, sought_key(after));
  if (low != std::optional<std::size_t>(0) || high != std::optional<std::size_t>(1)) {
    return Guess();
  }
  while (after - before > 1) {
    const std::int64_t mid = before + (after - before) / 2;
    ZUVAN_TAKE(key, sought_key(mid));
    if (key == std::optional<std::size_t>(0)) {
      before = mid;
    } else if (key == std::optional<std::size_t>(1)) {
      after = mid;
    } else {
      return Guess();
    }
  }
  std::int64_t shift_most = 0;  // a start at or past a key frame's scaled time and this lands
  if (__builtin_mul_overflow(after, den, &shift_most)) return Guess();
  shift_most -= scaled[1];
  const std::int64_t shift_least = shift_most - den;  // ... and one before this does not
  std::size_t first = 0;
  std::size_t last = 0;
  for (std::size_t i = 1; i < starts.size(); ++i) {
    if (starts[i] < starts[first]) first = i;
    if (starts[i] > starts[last]) last = i;
  }
  std::vector<Landing> landings(starts.size());
  for (std::size_t i = 0; i < starts.size(); ++i) {
    std::int64_t at = 0;
    if (__builtin_mul_overflow(starts[i], den, &at)) return Guess();
    // The key frames whose times, moved by the most, are at or before the start.
    const auto past = static_cast<std::size_t>(
        std::upper_bound(scaled.begin(), scaled.end(), at - shift_most) - scaled.begin());
    const bool near_key = past == 0 || at - (scaled[past - 1] + shift_most) < den ||
                          (past < scaled.size() && scaled[past] + shift_least - at < den);
    std::optional<std::size_t> key;
    if (near_key || i == first || i == last) {
      ZUVAN_TAKE(sought, sought_key(starts[i]));
      if (!sought || (!near_key && *sought != past - 1)) return Guess();
      key = sought;
    } else {
      key = past - 1;
    }
    landings[i] = Landing{keys[*key].place, keys[*key].time, micros_of(*key)};
  }
  return Guess(std::move(landings));
}

// landing_of each of `starts`. Where `in_order`, the demuxer seeks back to the key packet of
// its index at or before the start, so a seek lands on the same packet from every start
// between two that land there: a seek is made only between starts whose seeks land apart (a
// seek of an MP4 file walks its tables from the file's start, and a plan's windows start many
// times between two key frames).
Result<std::vector<Landing>> landings_of(DemuxInput& input, int index,
                                         const std::vector<std::int64_t>& starts, bool in_order) {
  if (in_order) {
    ZUVAN_TAKE(told, landings_by_index(input, index, starts));
    if (told) return std::move(*told);
  }
  std::vector<std::size_t> order(starts.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return starts[a] < starts[b]; });
  std::vector<Landing> landings(starts.size());
  std::vector<bool> known(starts.size(), false);
  const auto next_keys =
      in_order ? next_key_times(input, index) : std::unordered_map<std::int64_t, std::int64_t>();
  // The landing of the `k`th start in order.
  const auto land = [&](std::size_t k) -> Status {
    if (known[order[k]]) return {};
    ZUVAN_TAKE(landing, landing_of(input, index, starts[order[k]]));
    landings[order[k]] = landing;
    known[order[k]] = true;
    return {};
  };
  // Every landing of the starts strictly between the `lo`th and the `hi`th in order, whose
  // landings are known.
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  if (!order.empty()) {
    ZUVAN_CHECK(land(0));
    ZUVAN_CHECK(land(order.size() - 1));
    spans.emplace_back(0, order.size() - 1);
  }
  while (!spans.empty()) {
    const auto [lo, hi] = spans.back();
    spans.pop_back();
    if (hi - lo < 2) continue;
    const Landing& low = landings[order[lo]];
    if (in_order &&
        (same_landing(low, landings[order[hi]]) || starts[order[lo]] == starts[order[hi]])) {
      for (std::size_t k = lo + 1; k < hi; ++k) {
        landings[order[k]] = low;
        known[order[k]] = true;
      }
      continue;
    }
    std::size_t mid = lo + (hi - lo) / 2;
    // Where the file's index tells where the next key frame is, the span is split at the last
    // start before it (else the first past it): each key frame's starts then take about two
    // seeks, where halving the span took some four. Any split gives the same landings.
    if (in_order && low.place) {
      if (const auto next = next_keys.find(*low.place); next != next_keys.end()) {
        const auto past =
            std::partition_point(order.begin() + static_cast<std::ptrdiff_t>(lo) + 1,
                                 order.begin() + static_cast<std::ptrdiff_t>(hi),
                                 [&](std::size_t i) { return starts[i] < next->second; });
        const auto k = static_cast<std::size_t>(past - order.begin());
        const std::size_t guess = k - 1 > lo ? k - 1 : k;
        if (guess > lo && guess < hi) mid = guess;
      }
    }
    ZUVAN_CHECK(land(mid));
    spans.emplace_back(lo, mid);
    spans.emplace_back(mid, hi);
  }
  return landings;
}

// Whether the listings of `input` can be cut out of one reading: an MP4-family file, whose
// demuxer seeks to a packet of its index and reads the packets after it as they stand there,
// whoever read before (the packets' times are the index's own).
bool listings_shared(const DemuxInput& input, int index) {
  const AVFormatContext* context = input.context();
  return format_traits(context->iformat->name).every_packet_indexed &&
         context->streams[index]->codecpar->codec_id != AV_CODEC_ID_MPEG4;
}

}  // namespace

SharedPackets ListedWindows::window(std::size_t i) const {
  const Window& w = windows_[i];
  if (w.reading >= readings_.size()) return {};
  return {readings_[w.reading], w.from, w.to};
}

Result<ListedWindows> demux_video_windows(DemuxInput& input, const MediaInfo& info,
                                          std::uint64_t video_index,
                                          const std::vector<ListingInterval>& intervals) {
  if (video_index >= input.context()->nb_streams) {
    return error(describe_tool_failure("the file has no stream " + numbers::integer(video_index)));
  }
  const int index = static_cast<int>(video_index);
  const std::size_t n = intervals.size();
  ListedWindows listed;
  // None listed yet: each lists nothing until it is given its packets.
  listed.windows_.assign(n, {SIZE_MAX, 0, 0});
  std::vector<std::int64_t> starts(n);
  std::vector<std::int64_t> ends(n);
  for (std::size_t i = 0; i < n; ++i) {
    starts[i] = micros(intervals[i].start);
    ends[i] = micros(intervals[i].end);
  }
  std::vector<bool> done(n, false);
  const auto alone = [&](std::size_t i) -> Status {
    ZUVAN_TAKE(packets, read_video_packets(input, info, index, starts[i], ends[i],
                                           AVDISCARD_DEFAULT, false));
    listed.windows_[i] = {listed.readings_.size(), 0, packets.size()};
    listed.readings_.push_back(
        std::make_shared<const std::vector<VideoPacket>>(std::move(packets)));
    done[i] = true;
    return {};
  };
  std::vector<Landing> landings;
  bool shared = n > 1 && listings_shared(input, index);
  if (shared) {
    // Where the file hides pictures before its start (an edit list), or an HEVC stream's seek
    // passes over key frames it can't start at, a later start may land before an earlier one.
    const bool in_order = info.hides_video_start == false &&
                          input.context()->streams[index]->codecpar->codec_id != AV_CODEC_ID_HEVC;
    ZUVAN_TAKE(landed, landings_of(input, index, starts, in_order));
    landings = std::move(landed);
  }
  for (std::size_t i = 0; shared && i < n; ++i) {
    const Landing& landing = landings[i];
    // A seek that reads nothing lists nothing.
    if (!landing.place) done[i] = true;
    if (landing.place && (*landing.place < 0 || landing.dts == AV_NOPTS_VALUE ||
                          landing.position == AV_NOPTS_VALUE)) {
      shared = false;
    }
  }
  if (!shared) {
    for (std::size_t i = 0; i < n; ++i)
      ZUVAN_CHECK(alone(i));
    return listed;
  }
  // The listings in the order of the packets they begin at. A reading from the first one's
  // start goes on to the last end of the listings that begin before the reading reaches that
  // end, and each of those is the stretch of it from the packet its own seek reads first to
  // the first packet at or past its own end: the packets its reading of its own would list.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < n; ++i) {
    if (!done[i]) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return landings[a].dts < landings[b].dts; });
  std::size_t next = 0;
  while (next < order.size()) {
    const std::size_t first = order[next];
    std::int64_t end = ends[first];
    std::size_t last = next + 1;
    while (last < order.size() && landings[order[last]].position < end) {
      end = std::max(end, ends[order[last]]);
      ++last;
    }
    ReadingMarks marks;
    ZUVAN_TAKE(read, read_video_packets(input, info, index, starts[first], end, AVDISCARD_DEFAULT,
                                        false, &marks));
    const std::size_t reading = listed.readings_.size();
    listed.readings_.push_back(std::make_shared<const std::vector<VideoPacket>>(std::move(read)));
    const auto& packets = *listed.readings_.back();
    const std::vector<std::int64_t>& places = marks.places;
    // The reading's own seek lands where its first listing begins, or the landings are wrong.
    bool cut = marks.per_packet && packets.size() == places.size() &&
               (packets.empty() || places.front() == *landings[first].place);
    // Each packet by its place: the places rise through the reading of an MP4 file as its
    // packets are stored, so they are found by halving; a table of them where they don't.
    const bool rising =
        std::adjacent_find(places.begin(), places.end(), std::greater_equal<>()) == places.end();
    std::unordered_map<std::int64_t, std::size_t> at;
    for (std::size_t k = 0; cut && !rising && k < packets.size(); ++k) {
      cut = at.emplace(places[k], k).second;  // each place one packet
    }
    const auto packet_at = [&](std::int64_t place) -> std::optional<std::size_t> {
      if (rising) {
        const auto it = std::lower_bound(places.begin(), places.end(), place);
        if (it == places.end() || *it != place) return std::nullopt;
        return static_cast<std::size_t>(it - places.begin());
      }
      const auto it = at.find(place);
      if (it == at.end()) return std::nullopt;
      return it->second;
    };
    for (std::size_t r = next; cut && r < last; ++r) {
      const std::size_t i = order[r];
      const auto from = packet_at(*landings[i].place);
      if (!from) {
        // Begun at the packet that ended the reading, at or past every end: nothing.
        if (landings[i].place == marks.stop_place) done[i] = true;
        continue;
      }
      // Past the last packet read, the file ended or the packet that ended the reading is at
      // or past every end of the run.
      std::size_t to = *from;
      while (to < packets.size() && marks.positions[to] < ends[i])
        ++to;
      listed.windows_[i] = {reading, *from, to};
      done[i] = true;
    }
    // A reading that gives no listing is not kept; a listing that the reading could not give
    // is read on its own.
    if (!cut) listed.readings_.pop_back();
    for (std::size_t r = next; r < last; ++r) {
      if (!done[order[r]]) ZUVAN_CHECK(alone(order[r]));
    }
    next = last;
  }
  return listed;
}

}  // namespace zuvan
