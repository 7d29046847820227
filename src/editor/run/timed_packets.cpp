#include "editor/run/timed_packets.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>

#include "core/json_reader.h"
#include "core/numbers.h"
#include "editor/model/format_traits.h"
#include "editor/model/probe_report.h"
#include "editor/model/tool_failure.h"
#include "editor/run/demux_input.h"
#include "editor/run/ffprobe_run.h"

namespace zuvan {

namespace {

// How far past a window's end the reading goes before it stops: further than the packets of
// two tracks lie apart in any file.
constexpr double kInterleave = 3;

double seconds(std::int64_t ts, AVRational base) {
  return static_cast<double>(ts) * base.num / base.den;
}

std::optional<StreamKind> counted_kind(const AVStream& s) {
  if ((s.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) return std::nullopt;
  if (s.codecpar->codec_type == AVMEDIA_TYPE_VIDEO) return StreamKind::Video;
  if (s.codecpar->codec_type == AVMEDIA_TYPE_AUDIO) return StreamKind::Audio;
  return std::nullopt;
}

// The tracks by stream index while they are read.
using Tracks = std::map<std::uint64_t, TrackPackets>;

FilePackets in_stream_order(std::string format, Tracks tracks) {
  FilePackets out{std::move(format), {}};
  for (auto& [index, track] : tracks)
    out.tracks.push_back(std::move(track));
  return out;
}

// Reads packets from where `input` stands until the file ends or, with `until`, a counted
// packet lies past it by more than the packets of two tracks lie apart. Keeps those in
// [from, until].
Status demux_window(DemuxInput& input, double origin, std::optional<double> from,
                    std::optional<double> until, Tracks& tracks) {
  const DemuxLibrary& lib = input.library();
  const OwnedPacket packet = new_packet(lib);
  if (!packet) return error(describe_tool_failure("Cannot allocate memory"));
  while (true) {
    if (input.stop_asked()) return input.stopped();
    if (lib.read_frame(input.context(), packet.get()) < 0) break;
    const AVFormatContext& context = *input.context();
    const auto index = static_cast<unsigned>(packet->stream_index);
    const std::int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    std::optional<StreamKind> kind;
    if (index < context.nb_streams) kind = counted_kind(*context.streams[index]);
    // A packet without a time (an MPEG-TS sound frame after the first of its PES packet)
    // follows the one before it.
    std::optional<double> at;
    if (kind && ts != AV_NOPTS_VALUE) {
      at = seconds(ts, context.streams[index]->time_base) - origin;
    } else if (const auto before = tracks.find(index); kind && before != tracks.end() &&
                                                       !before->second.packets.empty() &&
                                                       before->second.packets.back().length > 0) {
      at = before->second.packets.back().at + before->second.packets.back().length;
    }
    if (at) {
      const AVStream& s = *context.streams[index];
      if (until && *at > *until + kInterleave) {
        lib.packet_unref(packet.get());
        break;
      }
      const bool shown = (packet->flags & AV_PKT_FLAG_DISCARD) == 0;
      if (shown && (!from || *at >= *from) && (!until || *at <= *until)) {
        TrackPackets& track = tracks[index];
        if (track.packets.empty()) {
          track.index = index;
          track.kind = *kind;
          const AVCodecDescriptor* d = lib.codec_descriptor(s.codecpar->codec_id);
          track.codec = d != nullptr ? d->name : "";
        }
        track.packets.push_back(
            {*at, packet->duration > 0 ? seconds(packet->duration, s.time_base) : 0.0, packet->size,
             (packet->flags & AV_PKT_FLAG_CORRUPT) != 0});
      }
    }
    lib.packet_unref(packet.get());
  }
  if (input.stop_asked()) return input.stopped();
  return {};
}

Result<FilePackets> demux_timed_packets(const DemuxLibrary& lib, const std::string& path,
                                        double origin, const std::vector<TimeRange>& windows,
                                        const ToolLimits& limits) {
  ZUVAN_TAKE(input, DemuxInput::open(lib, path, limits, true));
  const std::string format =
      input.context()->iformat != nullptr ? input.context()->iformat->name : "";
  const FormatTraits traits = format_traits(format);
  // A file whose streams no header lists (MPEG-TS and program streams) carries sound in PES
  // packets of several frames each, which the library splits into frames only once it has
  // read its streams.
  const bool streams_read = !traits.streams_listed_in_header;
  if (streams_read) {
    ZUVAN_TAKE(read, DemuxInput::open(lib, path, limits));
    input = std::move(read);
  }
  AVFormatContext* context = input.context();
  if (traits.times_only_at_packet_starts) context->flags |= AVFMT_FLAG_GENPTS;
  Tracks tracks;
  // Tracks the headers declare come even when they hold no packet.
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream& s = *context->streams[i];
    if (const auto kind = counted_kind(s)) {
      const AVCodecDescriptor* d = lib.codec_descriptor(s.codecpar->codec_id);
      tracks[i] = {i, *kind, d != nullptr ? d->name : "", {}};
    }
  }
  if (windows.empty()) {
    ZUVAN_CHECK(demux_window(input, origin, std::nullopt, std::nullopt, tracks));
    return in_stream_order(format, std::move(tracks));
  }
  for (const auto& w : windows) {
    // A window from the file's start is read as opened: a seek there would land on the first
    // key frame and pass over the sound before it.
    if (&w == &windows.front() && w.start <= 0) {
      ZUVAN_CHECK(demux_window(input, origin, w.start, w.end, tracks));
      continue;
    }
    // The seek lands at or before the window's start (a key frame before it).
    const std::int64_t ts = std::llround((w.start + origin) * AV_TIME_BASE);
    if (lib.seek_file(context, -1, INT64_MIN, ts, ts, 0) < 0) {
      // A file that can't be sought is read again from its start.
      ZUVAN_TAKE(again, DemuxInput::open(lib, path, limits, !streams_read));
      input = std::move(again);
      context = input.context();
      if (traits.times_only_at_packet_starts) context->flags |= AVFMT_FLAG_GENPTS;
    }
    ZUVAN_CHECK(demux_window(input, origin, w.start, w.end, tracks));
  }
  return in_stream_order(format, std::move(tracks));
}

std::optional<std::uint64_t> index_in(const json::Value* v) {
  const auto n = finite_number(v);
  if (!n || *n < 0 || *n != std::floor(*n) || *n > 1e9) return std::nullopt;
  return static_cast<std::uint64_t>(*n);
}

// The same from ffprobe's listing of the windows' packets.
Result<FilePackets> ffprobe_timed_packets(const std::filesystem::path& ffprobe,
                                          const std::string& path, double origin,
                                          const std::vector<TimeRange>& windows,
                                          const ToolLimits& limits) {
  std::vector<std::string> args = {"-v",
                                   "error",
                                   "-show_entries",
                                   "format=format_name:stream=index,codec_type,codec_name:"
                                   "stream_disposition=attached_pic:packet=stream_index,pts_time,"
                                   "dts_time,duration_time,size,flags",
                                   "-of",
                                   "json"};
  if (!windows.empty()) {
    std::string intervals;
    for (const auto& w : windows) {
      if (!intervals.empty()) intervals += ",";
      intervals += numbers::fixed_decimals(w.start + origin, 6) + "%" +
                   numbers::fixed_decimals(w.end + origin + kInterleave, 6);
    }
    args.insert(args.end(), {"-read_intervals", intervals});
  }
  args.push_back(tool_path_argument(path));
  ZUVAN_TAKE(report, run_ffprobe_tool(ffprobe, std::move(args), nullptr, limits));
  const auto parsed = json::parse(report);
  if (!parsed.ok()) return error(damaged_file_error());
  const json::Value& all = *parsed;
  std::string format;
  if (const auto* f = all.find("format")) {
    if (const auto* name = f->find("format_name");
        name != nullptr && name->kind() == json::Kind::String)
      format = name->as_string();
  }
  Tracks tracks;
  if (const auto* streams = all.find("streams")) {
    for (const auto& s : streams->items()) {
      const auto* type = s.find("codec_type");
      const auto* disposition = s.find("disposition");
      const auto index = index_in(s.find("index"));
      if (type == nullptr || type->kind() != json::Kind::String || !index) continue;
      if (disposition != nullptr && finite_number(disposition->find("attached_pic")) == 1.0)
        continue;
      const std::string codec_type = type->as_string();
      if (codec_type != "video" && codec_type != "audio") continue;
      const auto* codec = s.find("codec_name");
      tracks[*index] = {
          *index,
          codec_type == "video" ? StreamKind::Video : StreamKind::Audio,
          codec != nullptr && codec->kind() == json::Kind::String ? codec->as_string() : "",
          {}};
    }
  }
  if (const auto* list = all.find("packets")) {
    for (const auto& p : list->items()) {
      const auto index = index_in(p.find("stream_index"));
      const auto track = index ? tracks.find(*index) : tracks.end();
      const auto* flags = p.find("flags");
      if (track == tracks.end() || (flags != nullptr && flags->kind() == json::Kind::String &&
                                    flags->as_string().find('D') != std::string::npos)) {
        continue;
      }
      auto at = finite_number(p.find("pts_time"));
      if (!at) at = finite_number(p.find("dts_time"));
      if (!at) continue;
      const double from_origin = *at - origin;
      const bool kept =
          windows.empty() || std::any_of(windows.begin(), windows.end(), [&](auto& w) {
            return from_origin >= w.start && from_origin <= w.end;
          });
      if (!kept) continue;
      track->second.packets.push_back(
          {from_origin, finite_number(p.find("duration_time")).value_or(0),
           static_cast<std::int64_t>(finite_number(p.find("size")).value_or(0))});
    }
  }
  return in_stream_order(format, std::move(tracks));
}

}  // namespace

Result<FilePackets> read_timed_packets(const EditTools& tools, const std::string& path,
                                       double origin, const std::vector<TimeRange>& windows,
                                       const ToolLimits& limits) {
  if (tools.demux != nullptr) {
    return demux_timed_packets(*tools.demux, path, origin, windows, limits);
  }
  return ffprobe_timed_packets(tools.ffprobe, path, origin, windows, limits);
}

}  // namespace zuvan
