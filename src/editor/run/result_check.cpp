#include "editor/run/result_check.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "core/json_reader.h"
#include "core/numbers.h"
#include "core/utf8.h"
#include "editor/model/format_traits.h"
#include "editor/model/key_frames.h"
#include "editor/model/sound_save.h"
#include "editor/model/tool_failure.h"
#include "editor/run/demux_input.h"
#include "editor/run/ffprobe_run.h"
#include "editor/run/media_probe.h"
#include "editor/run/timed_packets.h"

namespace zuvan {

namespace {

// The tracks of `path` as its headers declare them: the tool wrote them, and only their kinds
// count here (the streams' own reading would decode pictures), except where it has no such
// headers.
Result<TrackCount> declared_tracks(const DemuxLibrary& lib, const std::string& path) {
  ZUVAN_TAKE(input, DemuxInput::open(lib, path, {}, true));
  // A file type without a header that lists its streams (an MPEG program stream) is read
  // until they are found.
  if ((input.context()->ctx_flags & AVFMTCTX_NOHEADER) != 0) {
    ZUVAN_TAKE(read, DemuxInput::open(lib, path, {}));
    input = std::move(read);
  }
  TrackCount count;
  const AVFormatContext& context = *input.context();
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    const AVStream& s = *context.streams[i];
    const bool cover = (s.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
    if (s.codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !cover) ++count.video;
    if (s.codecpar->codec_type == AVMEDIA_TYPE_AUDIO) ++count.audio;
  }
  return count;
}

// One packet of a track: its time and length in seconds, and whether that time is its decoding
// time (the file gives it no presentation time).
struct Timed {
  double at = 0;
  double length = 0;
  bool untimed = false;
};

// The packets read of each track, by stream index, and which tracks are ffmpeg's mpeg4 video (Xvid,
// DivX).
struct Reading {
  std::map<int, StreamKind> kinds;
  std::map<int, std::vector<Timed>> packets;
  std::set<int> mpeg4;
};

// How many packets of each track the reading from the start takes: more than pictures are
// ever stored ahead of the one shown first.
constexpr std::size_t kFirstPackets = 16;
// How many video packets may go into the decoder before its first picture must come out.
constexpr std::size_t kMostUndecoded = 300;
// The last seconds read first for the tracks' ends, and how far past the stretch read before a
// reading further back stops.
constexpr double kEndWindow = 1;
constexpr double kWindowOverlap = 5;
// The same in bytes, for files whose headers give no length.
constexpr double kEndBytes = 4.0 * 1024 * 1024;
constexpr double kBytesOverlap = 4.0 * 1024 * 1024;

std::optional<StreamKind> counted_kind(const AVStream& s) {
  if ((s.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) return std::nullopt;
  if (s.codecpar->codec_type == AVMEDIA_TYPE_VIDEO) return StreamKind::Video;
  if (s.codecpar->codec_type == AVMEDIA_TYPE_AUDIO) return StreamKind::Audio;
  return std::nullopt;
}

double seconds(std::int64_t ts, AVRational base) {
  return static_cast<double>(ts) * base.num / base.den;
}

// The file's start in seconds (0 when it gives none).
double file_start(const AVFormatContext& context) {
  return context.start_time == AV_NOPTS_VALUE ? 0.0
                                              : seconds(context.start_time, {1, AV_TIME_BASE});
}

// The packet's track and time, when it is a counted track's packet the file shows.
std::optional<std::pair<int, Timed>> timed_packet(const AVFormatContext& context,
                                                  const AVPacket& packet, Reading& reading) {
  if (packet.stream_index < 0 || static_cast<unsigned>(packet.stream_index) >= context.nb_streams)
    return std::nullopt;
  const AVStream& s = *context.streams[packet.stream_index];
  const auto kind = counted_kind(s);
  if (!kind || (packet.flags & AV_PKT_FLAG_DISCARD) != 0) return std::nullopt;
  const std::int64_t ts = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
  if (ts == AV_NOPTS_VALUE) return std::nullopt;
  reading.kinds[packet.stream_index] = *kind;
  return std::pair{packet.stream_index,
                   Timed{seconds(ts, s.time_base),
                         packet.duration > 0 ? seconds(packet.duration, s.time_base) : 0.0,
                         packet.pts == AV_NOPTS_VALUE}};
}

// The first picture of a video track put through its decoder: it must come out, whole, as a
// key frame. A codec this library can't decode is not judged.
class FirstPicture {
 public:
  FirstPicture(const DemuxLibrary& lib, const AVStream& stream) : lib_(lib) {
    const AVCodec* codec = lib.find_decoder(stream.codecpar->codec_id);
    if (codec == nullptr) return;
    AVCodecContext* context = lib.alloc_codec(codec);
    if (context == nullptr) return;
    context_.reset(context);
    if (lib.codec_parameters(context, stream.codecpar) < 0) return;
    // One thread: a picture comes out as soon as it is decoded.
    context->thread_count = 1;
    if (lib.open_codec(context, codec, nullptr) < 0) return;
    frame_.reset(lib.frame_alloc());
  }

  bool judged() const { return context_ && frame_; }
  // None until a picture came out or the decoder gave up: then whether it is whole.
  std::optional<bool> verdict() const { return verdict_; }

  // `packet` null: the end of the track.
  void feed(const AVPacket* packet) {
    if (!judged() || verdict_) return;
    if (packet != nullptr && ++fed_ > kMostUndecoded) {
      verdict_ = false;
      return;
    }
    lib_.send_packet(context_.get(), packet);
    if (lib_.receive_frame(context_.get(), frame_.get()) == 0) {
      verdict_ = (frame_->key_frame != 0 || frame_->pict_type == AV_PICTURE_TYPE_I) &&
                 frame_->decode_error_flags == 0;
    } else if (packet == nullptr) {
      verdict_ = false;
    }
  }

 private:
  struct CodecFree {
    const DemuxLibrary* lib;
    void operator()(AVCodecContext* c) const { lib->free_codec(&c); }
  };
  struct FrameFree {
    const DemuxLibrary* lib;
    void operator()(AVFrame* f) const { lib->frame_free(&f); }
  };
  const DemuxLibrary& lib_;
  std::unique_ptr<AVCodecContext, CodecFree> context_{nullptr, CodecFree{&lib_}};
  std::unique_ptr<AVFrame, FrameFree> frame_{nullptr, FrameFree{&lib_}};
  std::size_t fed_ = 0;
  std::optional<bool> verdict_;
};

// Reads packets until `done` says so, the file ends or its data can't be read further (a file
// cut off before its index's end); a stop asked for is the error.
template <typename Done>
Status read_packets(DemuxInput& input, Reading& reading, std::map<int, std::vector<Timed>>& into,
                    const Done& done, FirstPicture* picture, int picture_index) {
  const DemuxLibrary& lib = input.library();
  const OwnedPacket packet = new_packet(lib);
  if (!packet) return error(describe_tool_failure("Cannot allocate memory"));
  while (true) {
    if (input.stop_asked()) return input.stopped();
    const int code = lib.read_frame(input.context(), packet.get());
    if (code < 0) break;
    const int hidden = packet->flags & AV_PKT_FLAG_DISCARD;
    if (picture != nullptr && packet->stream_index == picture_index) {
      // Pictures the file hides are decoded all the same: the first of them is the key frame
      // the others are decoded from.
      packet->flags &= ~AV_PKT_FLAG_DISCARD;
      picture->feed(packet.get());
      packet->flags |= hidden;
    }
    if (const auto timed = timed_packet(*input.context(), *packet, reading)) {
      into[timed->first].push_back(timed->second);
    }
    const bool stop = done(*packet);
    lib.packet_unref(packet.get());
    if (stop) return {};
  }
  if (picture != nullptr) picture->feed(nullptr);
  if (input.stop_asked()) return input.stopped();
  return {};
}

Status seek_to(DemuxInput& input, double at) {
  const AVFormatContext& context = *input.context();
  const std::int64_t ts = std::llround((at + file_start(context)) * AV_TIME_BASE);
  const int code = input.library().seek_file(input.context(), -1, INT64_MIN, ts, ts, 0);
  if (code < 0) return input.failed(code);
  return {};
}

TrackSpan from_origin(TrackSpan span, double origin) {
  if (span.first) *span.first -= origin;
  span.end -= origin;
  if (span.stated_end) *span.stated_end -= origin;
  return span;
}

Status seek_to_byte(DemuxInput& input, double at) {
  const auto pos = static_cast<std::int64_t>(at);
  const int code = input.library().seek_file(input.context(), -1, 0, pos, pos, AVSEEK_FLAG_BYTE);
  if (code < 0) return input.failed(code);
  return {};
}

struct Spans {
  std::vector<TrackSpan> tracks;
  std::optional<bool> first_picture;  // none where the picture was not judged
};

// The spans of every counted track in stream order, with the ends their index states, on the
// time line from `origin`. `firsts` holds each track's first packets in the file's order.
// An MPEG-4 video that the file gives no presentation times (an AVI's) shows its pictures one
// after the other from its first: the decoding times its packets pass over after the first (the
// empty places an Xvid encoder's delay leaves) hold no picture, and are taken off its ends.
std::vector<TrackSpan> listed_spans(const Reading& reading, std::map<int, TrackSpan>& spans,
                                    const std::map<int, double>& stated,
                                    const std::map<int, std::vector<Timed>>& firsts,
                                    double origin) {
  std::vector<TrackSpan> out;
  for (const auto& [index, kind] : reading.kinds) {
    TrackSpan span = spans[index];
    span.index = static_cast<std::uint64_t>(index);
    span.kind = kind;
    double gap = 0;
    if (const auto packets = firsts.find(index);
        reading.mpeg4.contains(index) && packets != firsts.end()) {
      const auto& p = packets->second;
      if (p.size() >= 3 && (p[0].untimed || p[1].untimed || p[2].untimed)) {
        gap = passed_over_at_start(p[0].at, p[1].at, p[2].at);
      }
    }
    span.end -= gap;
    if (span.first && span.end < *span.first) span.end = *span.first;
    if (const auto end = stated.find(index); end != stated.end()) {
      span.stated_end = end->second - gap;
    }
    out.push_back(from_origin(span, origin));
  }
  return out;
}

// The tracks' first times: the earliest of their packets.
std::map<int, TrackSpan> first_times(const std::map<int, std::vector<Timed>>& packets) {
  std::map<int, TrackSpan> spans;
  for (const auto& [index, list] : packets) {
    double first = list.front().at;
    for (const auto& p : list)
      first = std::min(first, p.at);
    spans[index].first = first;
  }
  return spans;
}

// The ends of the tracks from `packets`: each packet lasts its length, or, without one, until
// the track's next time (its shortest step).
void add_ends(std::map<int, TrackSpan>& spans, const std::map<int, std::vector<Timed>>& packets) {
  for (const auto& [index, list] : packets) {
    std::vector<double> times;
    for (const auto& p : list)
      times.push_back(p.at);
    std::sort(times.begin(), times.end());
    double step = 0;
    for (std::size_t i = 1; i < times.size(); ++i) {
      const double d = times[i] - times[i - 1];
      if (d > 1e-6 && (step == 0 || d < step)) step = d;
    }
    TrackSpan& span = spans[index];
    for (const auto& p : list) {
      const double length = p.length > 0 ? p.length : step;
      span.end = std::max(span.end, p.at + length);
      span.longest = std::max(span.longest, length);
    }
  }
}

Result<Spans> demux_spans(const DemuxLibrary& lib, const std::string& path, double origin,
                          const ToolLimits& limits, bool judge_picture) {
  ZUVAN_TAKE(input, DemuxInput::open(lib, path, limits, true));
  Reading reading;
  const AVFormatContext& context = *input.context();
  int video = -1;
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    if (const auto kind = counted_kind(*context.streams[i])) {
      reading.kinds[static_cast<int>(i)] = *kind;
      if (context.streams[i]->codecpar->codec_id == AV_CODEC_ID_MPEG4) {
        reading.mpeg4.insert(static_cast<int>(i));
      }
      if (*kind == StreamKind::Video && video < 0) video = static_cast<int>(i);
    }
  }
  std::optional<FirstPicture> picture;
  if (judge_picture && video >= 0) picture.emplace(lib, *context.streams[video]);
  // From the start: each track's first packets, and the first picture.
  std::map<int, std::vector<Timed>> firsts;
  ZUVAN_CHECK(read_packets(
      input, reading, firsts,
      [&](const AVPacket&) {
        if (picture && picture->judged() && !picture->verdict()) return false;
        for (const auto& [index, kind] : reading.kinds) {
          const auto got = firsts.find(index);
          if (got == firsts.end() || got->second.size() < kFirstPackets) return false;
        }
        return true;
      },
      picture ? &*picture : nullptr, video));
  std::map<int, TrackSpan> spans = first_times(firsts);
  // From the last seconds, further back while a track that has packets has none there. A file
  // without a header that states its length (FormatTraits) is read from its last bytes, its
  // packets carrying their own times; another file without a length from its start.
  const std::string_view format = context.iformat != nullptr ? context.iformat->name : "";
  const bool by_bytes =
      context.duration == AV_NOPTS_VALUE && !format_traits(format).streams_listed_in_header;
  std::error_code size_error;
  const double length = by_bytes ? static_cast<double>(std::filesystem::file_size(path, size_error))
                        : context.duration == AV_NOPTS_VALUE
                            ? 0.0
                            : seconds(context.duration, {1, AV_TIME_BASE});
  const double start = file_start(context);
  std::map<int, std::vector<Timed>> lasts;
  double window = by_bytes ? kEndBytes : kEndWindow;
  std::optional<double> later;  // where the reading before began
  while (true) {
    const double from = size_error ? 0.0 : std::max(0.0, length - window);
    lasts.clear();
    std::map<int, std::vector<Timed>> read;
    if (!(by_bytes ? seek_to_byte(input, from) : seek_to(input, from))) {
      // A file that can't be sought is read again from its start.
      ZUVAN_TAKE(again, DemuxInput::open(lib, path, limits, true));
      input = std::move(again);
    }
    ZUVAN_CHECK(read_packets(
        input, reading, read,
        [&](const AVPacket& p) {
          if (!later) return false;
          if (by_bytes) return p.pos >= 0 && static_cast<double>(p.pos) > *later + kBytesOverlap;
          const auto timed = timed_packet(*input.context(), p, reading);
          return timed && timed->second.at - start > *later + kWindowOverlap;
        },
        nullptr, -1));
    for (auto& [index, list] : read) {
      auto& all = lasts[index];
      all.insert(all.end(), list.begin(), list.end());
    }
    const bool every = std::all_of(spans.begin(), spans.end(), [&](const auto& s) {
      return lasts.contains(s.first) || !s.second.first;
    });
    if (every || from <= 0) break;
    // The tracks found so far keep the ends read: a later reading only adds the others.
    add_ends(spans, lasts);
    later = from;
    window *= 4;
  }
  add_ends(spans, lasts);
  std::map<int, double> stated;
  // A track whose own header gives no length (a Matroska file's) lasts what the file's header
  // says, where that was read, not guessed from the file's size and bit rate. (The file may
  // have been opened again above: its opening now, not `context`.)
  const AVFormatContext& now = *input.context();
  const bool file_states = now.duration != AV_NOPTS_VALUE && now.duration > 0 &&
                           now.duration_estimation_method != AVFMT_DURATION_FROM_BITRATE;
  for (const auto& [index, kind] : reading.kinds) {
    const AVStream& s = *now.streams[index];
    if (s.duration > 0 && s.duration != AV_NOPTS_VALUE) {
      const std::int64_t start = s.start_time == AV_NOPTS_VALUE ? 0 : s.start_time;
      stated[index] = seconds(start + s.duration, s.time_base);
    } else if (file_states) {
      stated[index] = start + seconds(now.duration, {1, AV_TIME_BASE});
    }
  }
  Spans out{listed_spans(reading, spans, stated, firsts, origin), std::nullopt};
  if (picture && picture->judged()) out.first_picture = picture->verdict().value_or(false);
  return out;
}

double number_in(const json::Value* v) {
  if (v == nullptr) return NAN;
  if (v->is_number()) return v->number_as_double();
  if (v->kind() != json::Kind::String) return NAN;
  return numbers::parse_double(v->as_string()).value_or(NAN);
}

// The same from every packet ffprobe lists, and the first picture it decodes.
Result<Spans> ffprobe_spans(const std::filesystem::path& ffprobe, const std::string& path,
                            double origin, const ToolLimits& limits, bool judge_picture) {
  ZUVAN_TAKE(report,
             run_ffprobe_tool(ffprobe,
                              {"-v", "error", "-show_entries",
                               "stream=index,codec_type,codec_name,start_time,duration:"
                               "stream_disposition=attached_pic:packet=stream_index,pts_time,"
                               "dts_time,duration_time,flags",
                               "-of", "json", tool_path_argument(path)},
                              nullptr, limits));
  const auto parsed = json::parse(report);
  if (!parsed.ok()) return error(damaged_file_error());
  const json::Value& all = *parsed;
  Reading reading;
  std::map<int, std::vector<Timed>> packets;
  std::map<int, double> stated;
  bool video = false;
  if (const auto* streams = all.find("streams")) {
    for (const auto& s : streams->items()) {
      const auto* type = s.find("codec_type");
      const auto* disposition = s.find("disposition");
      const bool cover =
          disposition != nullptr && number_in(disposition->find("attached_pic")) == 1;
      if (type == nullptr || cover) continue;
      const int index = static_cast<int>(number_in(s.find("index")));
      const double start = number_in(s.find("start_time"));
      const double length = number_in(s.find("duration"));
      if (std::isfinite(length) && length > 0) {
        stated[index] = (std::isfinite(start) ? start : 0.0) + length;
      }
      if (type->as_string() == "video") reading.kinds[index] = StreamKind::Video;
      if (type->as_string() == "audio") reading.kinds[index] = StreamKind::Audio;
      const auto* codec = s.find("codec_name");
      if (codec != nullptr && codec->as_string() == "mpeg4") reading.mpeg4.insert(index);
      video = video || type->as_string() == "video";
    }
  }
  if (const auto* list = all.find("packets")) {
    for (const auto& p : list->items()) {
      const int index = static_cast<int>(number_in(p.find("stream_index")));
      const auto* flags = p.find("flags");
      if (!reading.kinds.contains(index) ||
          (flags != nullptr && flags->as_string().find('D') != std::string::npos)) {
        continue;
      }
      double at = number_in(p.find("pts_time"));
      const bool untimed = !std::isfinite(at);
      if (untimed) at = number_in(p.find("dts_time"));
      if (!std::isfinite(at)) continue;
      const double length = number_in(p.find("duration_time"));
      packets[index].push_back({at, std::isfinite(length) ? length : 0.0, untimed});
    }
  }
  std::map<int, TrackSpan> spans = first_times(packets);
  add_ends(spans, packets);
  Spans out{listed_spans(reading, spans, stated, packets, origin), std::nullopt};
  if (judge_picture && video) {
    // Pictures an MP4 edit list hides are decoded all the same, as in this process: the first
    // of them is the key frame the others are decoded from (other file types pass the option
    // over).
    ZUVAN_TAKE(frames, run_ffprobe_tool(ffprobe,
                                        {"-v", "error", "-ignore_editlist", "1", "-select_streams",
                                         "v:0", "-read_intervals",
                                         "%+#" + numbers::integer(std::uint64_t{kMostUndecoded}),
                                         "-show_entries", "frame=key_frame,pict_type", "-of",
                                         "csv=p=0", tool_path_argument(path)},
                                        nullptr, limits));
    const std::string first = frames.substr(0, frames.find('\n'));
    out.first_picture = first.starts_with("1") || first.find(",I") != std::string::npos;
  }
  return out;
}

Result<Spans> spans_of(const EditTools& tools, const std::string& path, double origin,
                       const ToolLimits& limits, bool judge_picture) {
  if (tools.demux != nullptr) return demux_spans(*tools.demux, path, origin, limits, judge_picture);
  return ffprobe_spans(tools.ffprobe, path, origin, limits, judge_picture);
}

}  // namespace

Status check_result_tracks(const EditTools& tools, const std::filesystem::path& result,
                           const TrackCount& expected) {
  const std::string path = utf8::to_valid(result.string());
  // The result is read afresh, never through the held opening of the source.
  TrackCount held;
  if (tools.demux != nullptr) {
    ZUVAN_TAKE(declared, declared_tracks(*tools.demux, path));
    held = declared;
  } else {
    ZUVAN_TAKE(info, run_ffprobe(tools.ffprobe, path));
    held = count_tracks(info.streams);
  }
  if (held.video < expected.video || held.audio < expected.audio) {
    return error(damaged_file_error());
  }
  return {};
}

Result<std::vector<TrackSpan>> read_track_spans(const EditTools& tools, const std::string& path,
                                                double origin, const ToolLimits& limits) {
  ZUVAN_TAKE(spans, spans_of(tools, path, origin, limits, false));
  return std::move(spans.tracks);
}

Status check_result(const EditTools& tools, const std::filesystem::path& result,
                    const std::vector<PlannedTrack>& planned, std::size_t stretches,
                    const ToolLimits& limits) {
  const std::string path = utf8::to_valid(result.string());
  const bool picture = std::any_of(planned.begin(), planned.end(), [](const PlannedTrack& t) {
    return t.kind == StreamKind::Video && t.length > 0;
  });
  // Only the tracks' lengths count here: their times are taken as they stand.
  ZUVAN_TAKE(spans, spans_of(tools, path, 0, limits, picture));
  ZUVAN_CHECK(check_against_plan(planned, spans.tracks, stretches));
  if (spans.first_picture == false) return error(damaged_file_error());
  return {};
}

namespace {

// How far around a stretch its source's packets are read: past the packets a cut may keep
// across its ends (pictures shown before a key frame that are decoded after it).
constexpr double kAround = 1;

// The way a file type stores a codec's packets: MP4-family and Matroska files store them alike;
// a copy into another file type may rewrite them (H.264 and HEVC get start codes in MPEG-TS,
// AAC its frame headers), and MPEG-TS and program streams are split into their own packets
// and parsed again, so there only counts, order and times are compared.
std::string_view storage(std::string_view format) {
  if (format.starts_with("mov,") || format.starts_with("matroska")) return "mp4-mkv";
  return format;
}

bool sizes_compared(std::string_view source_format, std::string_view result_format,
                    std::string_view codec) {
  // ffmpeg's mpeg4 video (Xvid, DivX): its packed B-frames are unpacked by a counted cut.
  if (codec == "mpeg4") return false;
  // Streams without a header (MPEG transport and program streams) are split into packets anew.
  if (!format_traits(source_format).streams_listed_in_header) return false;
  return storage(source_format) == storage(result_format);
}

// The tracks of `file` of `kind` in the order `kept` names them (all of them without `kept`).
std::vector<const TrackPackets*> kept_of_kind(const FilePackets& file,
                                              const std::vector<KeptStream>* kept,
                                              StreamKind kind) {
  std::vector<const TrackPackets*> out;
  if (kept == nullptr) {
    for (const auto& t : file.tracks) {
      if (t.kind == kind) out.push_back(&t);
    }
    return out;
  }
  for (const auto& k : *kept) {
    for (const auto& t : file.tracks) {
      if (t.index == k.index && t.kind == kind) out.push_back(&t);
    }
  }
  return out;
}

// `ranges` widened by kAround, in order, those that then meet made one.
std::vector<TimeRange> read_windows(const std::vector<TimeRange>& ranges) {
  std::vector<TimeRange> wide;
  for (const auto& r : ranges)
    wide.push_back({r.start - kAround, r.end + kAround});
  return merge_ranges(std::move(wide));
}

}  // namespace

ResultCheck::ResultCheck(const EditTools& tools, const ToolLimits& limits, const std::string& path,
                         double origin, std::vector<TrackSpan> spans, std::vector<KeptStream> kept,
                         double planned_end, bool encoded_sound)
    : tools_(tools), limits_(limits), planned_end_(planned_end), encoded_sound_(encoded_sound) {
  sources_.push_back({path, origin, planned_end, std::move(spans), std::move(kept)});
}

Result<ResultCheck> ResultCheck::of_join(const EditTools& tools, const ToolLimits& limits,
                                         const std::vector<MediaInfo>& inputs) {
  ResultCheck check(tools, limits);
  for (const auto& input : inputs) {
    ZUVAN_TAKE(spans, read_track_spans(tools, input.path, input.start, limits));
    check.sources_.push_back({input.path, input.start, input.duration, std::move(spans), {}});
  }
  return check;
}

Status ResultCheck::check(const std::filesystem::path& result,
                          const std::vector<PlanSegment>& segments) const {
  const Source& source = sources_.front();
  ZUVAN_CHECK(check_result(tools_, result,
                           planned_tracks(source.spans, source.kept, segments, planned_end_),
                           segments.size(), limits_));
  std::vector<Copied> copied;
  for (const auto& s : segments)
    copied.push_back({0, {s.start, s.end}});
  return same_packets(result, copied);
}

Status ResultCheck::check_piece(const std::filesystem::path& piece,
                                const PlanSegment& segment) const {
  const Source& source = sources_.front();
  return check_result(tools_, piece,
                      planned_tracks(source.spans, source.kept, {segment}, planned_end_), 1,
                      limits_);
}

Status ResultCheck::check_join(const std::filesystem::path& result) const {
  // A join is measured by its lengths alone: the concat demuxer times each file anew.
  std::vector<std::vector<TrackSpan>> spans;
  std::vector<double> durations;
  for (const auto& source : sources_) {
    spans.push_back(source.spans);
    durations.push_back(source.duration);
  }
  return check_result(tools_, result, planned_join_tracks(spans, durations), sources_.size(),
                      limits_);
}

Status ResultCheck::same_packets(const std::filesystem::path& result,
                                 const std::vector<Copied>& copied) const {
  ZUVAN_TAKE(made, read_timed_packets(tools_, utf8::to_valid(result.string()), 0, {}, limits_));
  // Each source read once, around the stretches the result copies of it.
  std::vector<FilePackets> read(sources_.size());
  for (std::size_t n = 0; n < sources_.size(); ++n) {
    std::vector<TimeRange> ranges;
    for (const auto& c : copied) {
      if (c.source == n) ranges.push_back(c.stretch);
    }
    if (ranges.empty()) continue;
    ZUVAN_TAKE(packets, read_timed_packets(tools_, sources_[n].path, sources_[n].origin,
                                           read_windows(ranges), limits_));
    read[n] = std::move(packets);
  }
  // A result timed by its packets' count (raw DV) is measured by the lengths check alone.
  if (format_traits(made.format).timed_by_count) return {};
  for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio}) {
    if (kind == StreamKind::Audio && encoded_sound_) continue;
    const auto held = kept_of_kind(made, nullptr, kind);
    for (std::size_t t = 0; t < held.size(); ++t) {
      std::vector<StretchPackets> stretches;
      bool sizes = true;
      bool compared = true;
      for (const auto& c : copied) {
        const Source& source = sources_[c.source];
        const auto tracks =
            kept_of_kind(read[c.source], source.kept.empty() ? nullptr : &source.kept, kind);
        // A track the result holds more of than the source (none of it kept) is not the
        // source's copy; the lengths judge it.
        if (t >= tracks.size() || tracks[t]->codec != held[t]->codec ||
            encoded_without_loss(held[t]->codec)) {
          compared = false;
          break;
        }
        sizes = sizes && sizes_compared(read[c.source].format, made.format, held[t]->codec);
        StretchPackets stretch{c.stretch.start, c.stretch.end, {}};
        for (const auto& p : tracks[t]->packets) {
          if (p.at >= c.stretch.start - kAround && p.at <= c.stretch.end + kAround) {
            stretch.packets.push_back(p);
          }
        }
        stretches.push_back(std::move(stretch));
      }
      if (compared && !holds_stretches(held[t]->packets, stretches, sizes)) {
        return error(damaged_file_error());
      }
    }
  }
  return {};
}

}  // namespace zuvan
