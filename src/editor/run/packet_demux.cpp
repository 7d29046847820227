#include "editor/run/packet_demux.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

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

}  // namespace

Result<std::vector<VideoPacket>> demux_video_packets(const DemuxLibrary& lib, const MediaInfo& info,
                                                     std::uint64_t video_index, double from,
                                                     double to, const ToolLimits& limits,
                                                     ListedPackets kinds) {
  ZUVAN_TAKE(input, DemuxInput::open(lib, info.path, limits));
  return demux_video_packets(input, info, video_index, from, to, kinds);
}

namespace {

// One reading of the stretch's packets of stream `index`: `video_discard` is what the demuxer
// is asked to pass over of it; with `keys_only` only its key packets are kept.
Result<std::vector<VideoPacket>> read_video_packets(DemuxInput& input, const MediaInfo& info,
                                                    int index, const ListingInterval& interval,
                                                    AVDiscard video_discard, bool keys_only) {
  const DemuxLibrary& lib = input.library();
  AVFormatContext* context = input.context();
  const AVRational base = context->streams[index]->time_base;
  // As ffprobe does for the streams it does not list: the demuxer passes over their packets.
  // The stream listed is read whatever an earlier listing of the opening passed over.
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    context->streams[i]->discard = static_cast<int>(i) == index ? video_discard : AVDISCARD_ALL;
  }

  // Every picture timed, as the tools' listings and saves have them (FormatTraits).
  if (format_traits(context->iformat->name).times_only_at_packet_starts) {
    context->flags |= AVFMT_FLAG_GENPTS;
  }
  const std::int64_t end = micros(interval.end);
  if (const int code = lib.seek_file(context, -1, -INT64_MAX, micros(interval.start), INT64_MAX, 0);
      code < 0) {
    return input.failed(code);
  }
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
  // The position of the listing: the container's start until a packet of the stream gives
  // its own (its decoding time where it has no presentation time, where ffprobe would read on
  // to the file's end); the listing ends at the first packet at or past the interval's end. A
  // read that fails ends it as the end of the file does.
  std::int64_t position = context->start_time;
  std::optional<std::int64_t> first_dts;
  while (lib.read_frame(context, packet.get()) == 0) {
    bool ours = packet->stream_index == index;
    const std::int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (ours && time != AV_NOPTS_VALUE) {
      position = lib.rescale_q(time, base, AVRational{1, AV_TIME_BASE});
    }
    if (ours && position != AV_NOPTS_VALUE && position >= end) break;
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
      reader.line(ffprobe_time(packet->pts, base) + "," + ffprobe_time(packet->dts, base) + "," +
                      (key ? "K" : "_"),
                  picture, mpeg4 && packet->size <= kPlaceholderBytes);
    }
    lib.packet_unref(packet.get());
    if (input.stop_asked()) return input.stopped();
  }
  if (input.stop_asked()) return input.stopped();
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
  if (kinds == ListedPackets::All) {
    return read_video_packets(input, info, index, interval, AVDISCARD_DEFAULT, false);
  }
  // The key frames alone: demuxers that can (MP4's) pass over the other packets without
  // reading them. MP4's then loses its count of the offsets between the times pictures are
  // decoded and shown, which only pictures stored out of order need: a video whose probe saw
  // them, or whose key frames come shown at another time than decoded, is read whole.
  const StreamInfo* stream = stream_by_index(info.streams, video_index);
  if (stream == nullptr || !stream->has_b_frames) {
    ZUVAN_TAKE(keys, read_video_packets(input, info, index, interval, AVDISCARD_NONKEY, true));
    if (std::all_of(keys.begin(), keys.end(),
                    [](const VideoPacket& p) { return p.dts && *p.dts == p.pts; })) {
      return keys;
    }
  }
  return read_video_packets(input, info, index, interval, AVDISCARD_DEFAULT, true);
}

}  // namespace zuvan
