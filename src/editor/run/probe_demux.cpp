#include "editor/run/probe_demux.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json_value.h"
#include "core/numbers.h"
#include "editor/model/format_traits.h"
#include "editor/model/probe_report.h"
#include "editor/run/demux_input.h"

namespace zuvan {

namespace {

using json::Member;
using json::Value;

// A time of ffprobe's format section: "N/A" (left out here, as the reader takes it) for a time
// that is not known and for a length of 0, otherwise the seconds as ffprobe writes them.
void add_time(std::vector<Member>& members, const char* key, std::int64_t ts, bool length) {
  if (ts == AV_NOPTS_VALUE || (length && ts == 0)) return;
  members.emplace_back(key, Value::string(ffprobe_time(ts, AVRational{1, AV_TIME_BASE})));
}

// A rotation as ffprobe writes it: the degrees cut to an integer, as a C conversion cuts them
// (the processor's "no value" for what no integer holds).
std::int64_t whole_degrees(double degrees) {
  if (!std::isfinite(degrees) || std::fabs(degrees) >= 9.2e18) {
    return std::numeric_limits<std::int64_t>::min();
  }
  return static_cast<std::int64_t>(degrees);
}

// The hash of `size` bytes as ffprobe's "-show_data_hash CRC32" writes it: the hash's name, a
// colon and the digest in hexadecimal.
std::optional<std::string> settings_hash(const DemuxLibrary& lib, const std::uint8_t* data,
                                         int size) {
  AVHashContext* hash = nullptr;
  if (lib.hash_alloc(&hash, "CRC32") < 0 || hash == nullptr) return std::nullopt;
  lib.hash_init(hash);
  lib.hash_update(hash, data, static_cast<std::size_t>(size));
  std::string text = std::string(lib.hash_name(hash)) + ":";
  std::uint8_t digest[AV_HASH_MAX_SIZE * 2 + 1] = {};
  lib.hash_final_hex(hash, digest, sizeof digest);
  lib.hash_free(&hash);
  return text + reinterpret_cast<const char*>(digest);
}

Value tags_of(const DemuxLibrary& lib, const AVDictionary* metadata) {
  std::vector<Member> tags;
  for (const char* key : {"language", "title"}) {
    if (const AVDictionaryEntry* e = lib.dict_get(metadata, key, nullptr, AV_DICT_MATCH_CASE)) {
      tags.emplace_back(key, Value::string(e->value));
    }
  }
  return Value::object(std::move(tags));
}

Value stream_report(const DemuxLibrary& lib, const AVStream& st) {
  const AVCodecParameters& par = *st.codecpar;
  std::vector<Member> s;
  s.emplace_back("index", Value::integer(st.index));
  if (const AVCodecDescriptor* d = lib.codec_descriptor(par.codec_id)) {
    s.emplace_back("codec_name", Value::string(d->name));
  }
  if (const char* type = lib.media_type_name(par.codec_type)) {
    s.emplace_back("codec_type", Value::string(type));
  }
  switch (par.codec_type) {
    case AVMEDIA_TYPE_VIDEO:
      s.emplace_back("width", Value::integer(par.width));
      s.emplace_back("height", Value::integer(par.height));
      s.emplace_back("has_b_frames", Value::integer(par.video_delay));
      break;
    case AVMEDIA_TYPE_AUDIO:
      s.emplace_back("sample_rate", Value::string(numbers::integer(std::int64_t{par.sample_rate})));
      s.emplace_back("channels", Value::integer(par.ch_layout.nb_channels));
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      if (par.width != 0) s.emplace_back("width", Value::integer(par.width));
      if (par.height != 0) s.emplace_back("height", Value::integer(par.height));
      break;
    default:
      break;
  }
  if (par.bit_rate > 0) {
    s.emplace_back("bit_rate", Value::string(numbers::integer(std::int64_t{par.bit_rate})));
  }
  if (par.extradata_size > 0) {
    if (auto hash = settings_hash(lib, par.extradata, par.extradata_size)) {
      s.emplace_back("extradata_hash", Value::string(std::move(*hash)));
    }
  }
  s.emplace_back("time_base", Value::string(numbers::integer(std::int64_t{st.time_base.num}) + "/" +
                                            numbers::integer(std::int64_t{st.time_base.den})));
  s.emplace_back(
      "disposition",
      Value::object(
          {{"attached_pic",
            Value::integer((st.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0 ? 1 : 0)}}));
  s.emplace_back("tags", tags_of(lib, st.metadata));
  std::size_t size = 0;
  const std::uint8_t* matrix = lib.stream_side_data(&st, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (matrix != nullptr && size >= 9 * sizeof(std::int32_t)) {
    const double degrees = lib.display_rotation(reinterpret_cast<const std::int32_t*>(matrix));
    s.emplace_back(
        "side_data_list",
        Value::array({Value::object({{"rotation", Value::integer(whole_degrees(degrees))}})}));
  }
  return Value::object(std::move(s));
}

// Whether the first packet of the file's real video stream, as the opening read it, lies before
// the file's start (the packets an MP4 edit list hides come marked to be discarded); none when
// none is read among the first packets. The opening read the file from its beginning and keeps
// those packets for the reads that follow, and the opening keeps the packets read here to be read
// again (DemuxInput::keep_unread). Where a recording that may begin anywhere (an
// MPEG-TS) begins with a video packet that is no key frame, the packets are read on to the first
// that is, which `whole_from` gets.
std::optional<bool> hides_video_start(DemuxInput& input, MediaInfo& info) {
  const StreamInfo* video = real_video_stream(info);
  if (video == nullptr) return false;
  const std::uint64_t index = video->index;
  const DemuxLibrary& lib = input.library();
  AVFormatContext* context = input.context();
  const OwnedPacket packet = new_packet(lib);
  if (!packet) return std::nullopt;
  const bool begins_anywhere = format_traits(info.format).begins_anywhere;
  std::optional<bool> hidden;
  constexpr int kMostPackets = 1000;
  for (int n = 0; n < kMostPackets && lib.read_frame(context, packet.get()) == 0; ++n) {
    // Read again by a reading of the file from its opening on (read_source_track_ends).
    input.keep_unread(packet.get());
    const bool ours = static_cast<std::uint64_t>(packet->stream_index) == index;
    const AVRational base = context->streams[packet->stream_index]->time_base;
    const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
    const std::int64_t at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (ours && !hidden) {
      const bool before =
          packet->pts != AV_NOPTS_VALUE && context->start_time != AV_NOPTS_VALUE &&
          lib.rescale_q(packet->pts, base, AVRational{1, AV_TIME_BASE}) < context->start_time;
      hidden = (packet->flags & AV_PKT_FLAG_DISCARD) != 0 || before;
      if (key || !begins_anywhere) {
        lib.packet_unref(packet.get());
        return hidden;
      }
    } else if (ours && key && at != AV_NOPTS_VALUE && context->start_time != AV_NOPTS_VALUE) {
      info.whole_from = static_cast<double>(lib.rescale_q(at, base, AVRational{1, AV_TIME_BASE}) -
                                            context->start_time) /
                        AV_TIME_BASE;
      lib.packet_unref(packet.get());
      return hidden;
    }
    lib.packet_unref(packet.get());
  }
  return hidden;
}

}  // namespace

Result<MediaInfo> demux_media_info(const DemuxLibrary& lib, const std::string& path,
                                   const ToolLimits& limits) {
  ZUVAN_TAKE(input, DemuxInput::open(lib, path, limits));
  return demux_media_info(input, path);
}

Result<MediaInfo> demux_media_info(DemuxInput& input, const std::string& path) {
  const DemuxLibrary& lib = input.library();
  const AVFormatContext& context = *input.context();
  std::vector<Value> streams;
  for (unsigned i = 0; i < context.nb_streams; ++i)
    streams.push_back(stream_report(lib, *context.streams[i]));
  std::vector<Member> format{{"format_name", Value::string(context.iformat->name)}};
  add_time(format, "start_time", context.start_time, false);
  add_time(format, "duration", context.duration, true);
  // The chapters and programs as ffprobe's "-show_chapters" and "-show_programs" list them: the
  // chapters counted, each program's number and its streams.
  std::vector<Value> chapters(context.nb_chapters, Value::object());
  std::vector<Value> programs;
  for (unsigned i = 0; i < context.nb_programs; ++i) {
    const AVProgram& program = *context.programs[i];
    std::vector<Value> indexes;
    for (unsigned k = 0; k < program.nb_stream_indexes; ++k)
      indexes.push_back(
          Value::object({{"index", Value::unsigned_integer(program.stream_index[k])}}));
    programs.push_back(Value::object({{"program_num", Value::integer(program.program_num)},
                                      {"streams", Value::array(std::move(indexes))}}));
  }
  if (input.stop_asked()) return input.stopped();
  MediaInfo info =
      media_info_from_report(Value::object({{"streams", Value::array(std::move(streams))},
                                            {"format", Value::object(std::move(format))},
                                            {"chapters", Value::array(std::move(chapters))},
                                            {"programs", Value::array(std::move(programs))}}),
                             path);
  info.hides_video_start = hides_video_start(input, info);
  if (info.hides_video_start.value_or(false)) {
    const StreamInfo* video = real_video_stream(info);
    const AVStream* stream = context.streams[video->index];
    constexpr std::int64_t kLater = 1000;  // a millisecond, in AV_TIME_BASE units
    info.late_hidden_video =
        stream->start_time != AV_NOPTS_VALUE && context.start_time != AV_NOPTS_VALUE &&
        lib.rescale_q(stream->start_time, stream->time_base, AVRational{1, AV_TIME_BASE}) >
            context.start_time + kLater;
  }
  return info;
}

}  // namespace zuvan
