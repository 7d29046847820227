#include "editor/run/timed_packets.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "core/json_reader.h"
#include "core/numbers.h"
#include "editor/model/format_traits.h"
#include "editor/model/probe_report.h"
#include "editor/model/tool_failure.h"
#include "editor/run/demux_input.h"
#include "editor/run/ffprobe_run.h"
#include "editor/run/held_input.h"

namespace zuvan {

namespace {

// How far past a window's end the reading goes before it stops: further than the packets of
// two tracks lie apart in any file.
constexpr double kInterleave = 3;
// How many packets of each track the reading of a file's ends takes from its start: more than
// pictures are ever stored ahead of the one shown first.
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

double seconds(std::int64_t ts, AVRational base) {
  return static_cast<double>(ts) * base.num / base.den;
}

// The file's start in seconds (0 when it gives none).
double file_start(const AVFormatContext& context) {
  return context.start_time == AV_NOPTS_VALUE ? 0.0
                                              : seconds(context.start_time, {1, AV_TIME_BASE});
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

// The first picture of a video track put through its decoder (PictureCheck::First).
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

// A reading in this process: the file's opening, its tracks as read so far and the first
// picture's decoder where it is judged.
struct Reading {
  DemuxInput input;
  double origin = 0;
  std::string format;
  FormatTraits traits;
  Tracks tracks;
  std::optional<FirstPicture> picture;
  int picture_index = -1;
  // Whether the file's streams were read at its opening (avformat_find_stream_info), as they
  // are read again where it is opened anew.
  bool streams_read = false;

  const DemuxLibrary& lib() const { return input.library(); }
  AVFormatContext& context() const { return *input.context(); }

  // Whether the first picture still waits for its verdict.
  bool picture_open() const { return picture && picture->judged() && !picture->verdict(); }

  FilePackets result() {
    FilePackets out = in_stream_order(format, std::move(tracks));
    if (picture && picture->judged()) out.first_picture = picture->verdict().value_or(false);
    return out;
  }
};

// A reading of the timed packets on `input`, from where it stands: its tracks as the file's
// headers (or the reading of its streams at its opening, `streams_read`) declare them, which
// come even when they hold no packet.
Reading reading_on(DemuxInput input, double origin, PictureCheck picture, bool streams_read) {
  const DemuxLibrary& lib = input.library();
  const std::string format =
      input.context()->iformat != nullptr ? input.context()->iformat->name : "";
  Reading reading{.input = std::move(input),
                  .origin = origin,
                  .format = format,
                  .traits = format_traits(format),
                  .tracks = {},
                  .picture = std::nullopt,
                  .picture_index = -1,
                  .streams_read = streams_read};
  AVFormatContext& context = reading.context();
  const FormatTraits& traits = reading.traits;
  if (traits.times_only_at_packet_starts) context.flags |= AVFMT_FLAG_GENPTS;
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    const AVStream& s = *context.streams[i];
    if (const auto kind = counted_kind(s)) {
      const AVCodecDescriptor* d = lib.codec_descriptor(s.codecpar->codec_id);
      reading.tracks[i] = {i, *kind, d != nullptr ? d->name : "", {}};
      if (picture == PictureCheck::First && *kind == StreamKind::Video &&
          reading.picture_index < 0) {
        reading.picture_index = static_cast<int>(i);
        reading.picture.emplace(lib, s);
      }
    }
  }
  return reading;
}

// A reading of the timed packets of the file at `path` on `input`, its opening that read its
// headers alone: a file whose streams no header lists (MPEG-TS and program streams) carries
// sound in PES packets of several frames each, which the library splits into frames only once
// it has read its streams, and is opened again for them.
Result<Reading> reading_from_headers(DemuxInput input, const std::string& path, double origin,
                                     const ToolLimits& limits, PictureCheck picture) {
  const bool headers =
      format_traits(input.context()->iformat != nullptr ? input.context()->iformat->name : "")
          .streams_listed_in_header;
  if (!headers) {
    ZUVAN_TAKE(read, DemuxInput::open(input.library(), path, limits));
    input = std::move(read);
  }
  return reading_on(std::move(input), origin, picture, !headers);
}

// The same, the file opened here.
Result<Reading> open_reading(const DemuxLibrary& lib, const std::string& path, double origin,
                             const ToolLimits& limits, PictureCheck picture) {
  ZUVAN_TAKE(input, DemuxInput::open(lib, path, limits, true));
  return reading_from_headers(std::move(input), path, origin, limits, picture);
}

// The same file opened again from its start, for one that can't be sought.
Status reopen(Reading& reading, const std::string& path, const ToolLimits& limits) {
  ZUVAN_TAKE(again, DemuxInput::open(reading.lib(), path, limits, !reading.streams_read));
  reading.input = std::move(again);
  if (reading.traits.times_only_at_packet_starts) {
    reading.context().flags |= AVFMT_FLAG_GENPTS;
  }
  return {};
}

// What a reading does with a packet of a counted track at a time (on the time line from its
// origin): keep it, pass over it, or stop before it.
enum class Step : std::uint8_t { Keep, Pass, Stop };

// Reads packets from where the reading stands until the file ends or `step` stops it: it is
// asked of each counted packet with its time and place in the file. A packet without a time (an
// MPEG-TS sound frame after the first of its PES packet) follows the one before it. The first
// picture's track goes through its decoder, hidden packets too.
template <typename StepOf>
Status demux_packets(Reading& reading, const StepOf& step) {
  const DemuxLibrary& lib = reading.lib();
  DemuxInput& input = reading.input;
  const OwnedPacket packet = new_packet(lib);
  if (!packet) return error(describe_tool_failure("Cannot allocate memory"));
  bool ended = true;
  while (true) {
    if (input.stop_asked()) return input.stopped();
    if (input.read_frame(packet.get()) < 0) break;
    const AVFormatContext& context = *input.context();
    const auto index = static_cast<unsigned>(packet->stream_index);
    if (reading.picture_open() && packet->stream_index == reading.picture_index) {
      const int hidden = packet->flags & AV_PKT_FLAG_DISCARD;
      packet->flags &= ~AV_PKT_FLAG_DISCARD;
      reading.picture->feed(packet.get());
      packet->flags |= hidden;
    }
    const std::int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    std::optional<StreamKind> kind;
    if (index < context.nb_streams) kind = counted_kind(*context.streams[index]);
    std::optional<double> at;
    if (kind && ts != AV_NOPTS_VALUE) {
      at = seconds(ts, context.streams[index]->time_base) - reading.origin;
    } else if (const auto before = reading.tracks.find(index);
               kind && before != reading.tracks.end() && !before->second.packets.empty() &&
               before->second.packets.back().length > 0) {
      at = before->second.packets.back().at + before->second.packets.back().length;
    }
    if (at) {
      const Step next = step(*at, packet->pos);
      if (next == Step::Stop) {
        lib.packet_unref(packet.get());
        ended = false;
        break;
      }
      const AVStream& s = *context.streams[index];
      if (next == Step::Keep && (packet->flags & AV_PKT_FLAG_DISCARD) == 0) {
        TrackPackets& track = reading.tracks[index];
        if (track.packets.empty()) {
          track.index = index;
          track.kind = *kind;
          const AVCodecDescriptor* d = lib.codec_descriptor(s.codecpar->codec_id);
          track.codec = d != nullptr ? d->name : "";
        }
        track.packets.push_back(
            {*at, packet->duration > 0 ? seconds(packet->duration, s.time_base) : 0.0, packet->size,
             (packet->flags & AV_PKT_FLAG_CORRUPT) != 0, packet->pts == AV_NOPTS_VALUE});
      }
    }
    lib.packet_unref(packet.get());
  }
  if (ended && reading.picture_open()) reading.picture->feed(nullptr);
  if (input.stop_asked()) return input.stopped();
  return {};
}

// Where each track's index says it ends: its own length, or for a track whose own header gives
// none (a Matroska file's) what the file's header says, where that was read, not guessed from the
// file's size and bit rate.
void add_stated_ends(Reading& reading) {
  const AVFormatContext& context = reading.context();
  const bool file_states = context.duration != AV_NOPTS_VALUE && context.duration > 0 &&
                           context.duration_estimation_method != AVFMT_DURATION_FROM_BITRATE;
  for (auto& [index, track] : reading.tracks) {
    if (index >= context.nb_streams) continue;
    const AVStream& s = *context.streams[index];
    if (s.duration > 0 && s.duration != AV_NOPTS_VALUE) {
      const std::int64_t start = s.start_time == AV_NOPTS_VALUE ? 0 : s.start_time;
      track.stated_end = seconds(start + s.duration, s.time_base) - reading.origin;
    } else if (file_states) {
      track.stated_end =
          file_start(context) + seconds(context.duration, {1, AV_TIME_BASE}) - reading.origin;
    }
  }
}

// Seeks to `at` on the reading's time line (or to byte `at`), landing at or before it, else
// opens the file again.
Status seek_or_reopen(Reading& reading, const std::string& path, const ToolLimits& limits,
                      double at, bool bytes) {
  AVFormatContext* context = reading.input.context();
  reading.input.forget_unread();  // read from where the seek lands
  const std::int64_t target =
      bytes ? static_cast<std::int64_t>(at) : std::llround((at + reading.origin) * AV_TIME_BASE);
  const int code = reading.lib().seek_file(context, -1, bytes ? 0 : INT64_MIN, target, target,
                                           bytes ? AVSEEK_FLAG_BYTE : 0);
  if (code >= 0) return {};
  return reopen(reading, path, limits);
}

Result<FilePackets> demux_timed_packets(const DemuxLibrary& lib, const std::string& path,
                                        double origin, const std::vector<TimeRange>& windows,
                                        const ToolLimits& limits, PictureCheck picture) {
  ZUVAN_TAKE(reading, open_reading(lib, path, origin, limits, picture));
  if (windows.empty()) {
    ZUVAN_CHECK(demux_packets(reading, [](double, std::int64_t) { return Step::Keep; }));
  }
  for (const auto& w : windows) {
    // A window from the file's start is read as opened: a seek there would land on the first
    // key frame and pass over the sound before it. Another seek lands at or before the window's
    // start (a key frame before it).
    if (&w != &windows.front() || w.start > 0) {
      ZUVAN_CHECK(seek_or_reopen(reading, path, limits, w.start, false));
    }
    // Reads until a packet lies past the window by more than the packets of two tracks lie
    // apart; keeps those in it.
    ZUVAN_CHECK(demux_packets(reading, [&](double at, std::int64_t) {
      if (at > w.end + kInterleave) return Step::Stop;
      return at >= w.start && at <= w.end ? Step::Keep : Step::Pass;
    }));
  }
  add_stated_ends(reading);
  return reading.result();
}

// The tracks' ends (read_track_ends) read on `reading`, which stands where the file was opened.
Result<FilePackets> track_ends_of(Reading& reading, const std::string& path,
                                  const ToolLimits& limits) {
  // From the start: each track's first packets, and the first picture.
  ZUVAN_CHECK(demux_packets(reading, [&](double, std::int64_t) {
    if (reading.picture_open()) return Step::Keep;
    for (const auto& [index, track] : reading.tracks) {
      if (track.packets.size() < kFirstPackets) return Step::Keep;
    }
    return Step::Stop;
  }));
  // From the last seconds, further back while a track that has packets has none there. A file
  // without a header that states its length (FormatTraits) is read from its last bytes, its
  // packets carrying their own times; another file without a length from its start.
  const AVFormatContext& context = reading.context();
  const bool by_bytes =
      context.duration == AV_NOPTS_VALUE && !reading.traits.streams_listed_in_header;
  std::error_code size_error;
  const double length = by_bytes ? static_cast<double>(std::filesystem::file_size(path, size_error))
                        : context.duration == AV_NOPTS_VALUE
                            ? 0.0
                            : seconds(context.duration, {1, AV_TIME_BASE});
  // The time on the reading's time line of the file's start.
  const double start = file_start(context) - reading.origin;
  double window = by_bytes ? kEndBytes : kEndWindow;
  std::optional<double> later;  // where the reading before began
  while (true) {
    const double from = size_error ? 0.0 : std::max(0.0, length - window);
    std::map<std::uint64_t, std::size_t> before;
    for (const auto& [index, track] : reading.tracks)
      before[index] = track.packets.size();
    ZUVAN_CHECK(seek_or_reopen(reading, path, limits, by_bytes ? from : start + from, by_bytes));
    ZUVAN_CHECK(demux_packets(reading, [&](double at, std::int64_t pos) {
      if (!later) return Step::Keep;
      const bool past = by_bytes ? pos >= 0 && static_cast<double>(pos) > *later + kBytesOverlap
                                 : at - start > *later + kWindowOverlap;
      return past ? Step::Stop : Step::Keep;
    }));
    // Every track that has packets has some read here.
    const bool every = std::all_of(reading.tracks.begin(), reading.tracks.end(), [&](auto& t) {
      const std::size_t had = before[t.first];
      return had == 0 || t.second.packets.size() > had;
    });
    if (every || from <= 0) break;
    later = from;
    window *= 4;
  }
  add_stated_ends(reading);
  return reading.result();
}

Result<FilePackets> demux_track_ends(const DemuxLibrary& lib, const std::string& path,
                                     double origin, const ToolLimits& limits,
                                     PictureCheck picture) {
  ZUVAN_TAKE(reading, open_reading(lib, path, origin, limits, picture));
  return track_ends_of(reading, path, limits);
}

std::optional<std::uint64_t> index_in(const json::Value* v) {
  const auto n = finite_number(v);
  if (!n || *n < 0 || *n != std::floor(*n) || *n > 1e9) return std::nullopt;
  return static_cast<std::uint64_t>(*n);
}

// The same from ffprobe's listing of the windows' packets, read with `input_args` (the
// format's generated_times_args) before the file.
Result<FilePackets> ffprobe_timed_packets(const std::filesystem::path& ffprobe,
                                          const std::string& path, double origin,
                                          const std::vector<TimeRange>& windows,
                                          const ToolLimits& limits,
                                          const std::vector<std::string>& input_args) {
  std::vector<std::string> args = {"-v",
                                   "error",
                                   "-show_entries",
                                   "format=format_name:stream=index,codec_type,codec_name,"
                                   "start_time,duration:stream_disposition=attached_pic:"
                                   "packet=stream_index,pts_time,"
                                   "dts_time,duration_time,size,flags",
                                   "-of",
                                   "json"};
  args.insert(args.end(), input_args.begin(), input_args.end());
  if (!windows.empty()) {
    std::string intervals;
    for (const auto& w : windows) {
      if (!intervals.empty()) intervals += ",";
      // A window from the file's start is read from its first packet, without a seek: a seek
      // to a time before the first picture shown lands where the demuxer finds a key frame,
      // which in an MP4 that hides pictures before its start was past them (at 0.68 s of a
      // file whose first picture shows at 0).
      if (intervals.empty() && w.start <= 0) {
        intervals += "%" + numbers::fixed_decimals(w.end + origin + kInterleave, 6);
        continue;
      }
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
      TrackPackets& track = tracks[*index];
      track = {*index,
               codec_type == "video" ? StreamKind::Video : StreamKind::Audio,
               codec != nullptr && codec->kind() == json::Kind::String ? codec->as_string() : "",
               {}};
      if (const auto length = finite_number(s.find("duration")); length && *length > 0) {
        track.stated_end = finite_number(s.find("start_time")).value_or(0) + *length - origin;
      }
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
      const bool untimed = !at;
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
           static_cast<std::int64_t>(finite_number(p.find("size")).value_or(0)), false, untimed});
    }
  }
  return in_stream_order(format, std::move(tracks));
}

// The same, the first picture judged by ffprobe's decoding where that is asked.
Result<FilePackets> ffprobe_reading(const std::filesystem::path& ffprobe, const std::string& path,
                                    double origin, const std::vector<TimeRange>& windows,
                                    const ToolLimits& limits, PictureCheck picture) {
  ZUVAN_TAKE(listed, ffprobe_timed_packets(ffprobe, path, origin, windows, limits, {}));
  // The listing names the file's format: one whose pictures the tool times only where their
  // packets begin is listed again with every picture timed, as in this process.
  if (const auto times = generated_times_args(listed.format); !times.empty()) {
    ZUVAN_TAKE(timed, ffprobe_timed_packets(ffprobe, path, origin, windows, limits, times));
    listed = std::move(timed);
  }
  const bool video = std::any_of(listed.tracks.begin(), listed.tracks.end(),
                                 [](const TrackPackets& t) { return t.kind == StreamKind::Video; });
  if (picture == PictureCheck::First && video) {
    // Pictures an MP4 edit list hides are decoded all the same, as in this process (other file
    // types pass the option over).
    ZUVAN_TAKE(frames, run_ffprobe_tool(ffprobe,
                                        {"-v", "error", "-ignore_editlist", "1", "-select_streams",
                                         "v:0", "-read_intervals",
                                         "%+#" + numbers::integer(std::uint64_t{kMostUndecoded}),
                                         "-show_entries", "frame=key_frame,pict_type", "-of",
                                         "csv=p=0", tool_path_argument(path)},
                                        nullptr, limits));
    const std::string first = frames.substr(0, frames.find('\n'));
    listed.first_picture = first.starts_with("1") || first.find(",I") != std::string::npos;
  }
  return listed;
}

}  // namespace

Result<FilePackets> read_timed_packets(const EditTools& tools, const std::string& path,
                                       double origin, const std::vector<TimeRange>& windows,
                                       const ToolLimits& limits, PictureCheck picture) {
  if (tools.demux != nullptr) {
    return demux_timed_packets(*tools.demux, path, origin, windows, limits, picture);
  }
  return ffprobe_reading(tools.ffprobe, path, origin, windows, limits, picture);
}

Result<FilePackets> read_source_track_ends(const EditTools& tools, const std::string& path,
                                           double origin, const ToolLimits& limits) {
  // The identity is read before the file is opened, as the probe reads it.
  const auto identity =
      tools.demux != nullptr && tools.held != nullptr ? file_identity(path) : std::nullopt;
  if (!identity) return read_track_ends(tools, path, origin, limits);
  // The probe's opening of the file as it is, where nothing has read it since (its index read
  // once for the probe, the plans and the save).
  if (auto probed = tools.held->take_as_opened(path)) {
    probed->input.set_limits(limits);
    Reading reading = reading_on(std::move(probed->input), origin, PictureCheck::None, true);
    ZUVAN_TAKE(ends, track_ends_of(reading, path, limits));
    reading.input.set_limits({});  // the listing that takes it gives its own
    tools.held->give_back({path, probed->identity, std::move(reading.input)});
    return ends;
  }
  ZUVAN_TAKE(input, DemuxInput::open(*tools.demux, path, limits, true));
  const char* format = input.context()->iformat != nullptr ? input.context()->iformat->name : "";
  if (!format_traits(format).every_packet_indexed) {
    ZUVAN_TAKE(reading,
               reading_from_headers(std::move(input), path, origin, limits, PictureCheck::None));
    return track_ends_of(reading, path, limits);
  }
  // Its streams read as a listing's opening reads them, before any packet.
  ZUVAN_CHECK(input.read_streams());
  Reading reading = reading_on(std::move(input), origin, PictureCheck::None, true);
  ZUVAN_TAKE(ends, track_ends_of(reading, path, limits));
  reading.input.set_limits({});  // the listing that takes it gives its own
  tools.held->give_back({path, *identity, std::move(reading.input)});
  return ends;
}

Result<FilePackets> read_track_ends(const EditTools& tools, const std::string& path, double origin,
                                    const ToolLimits& limits, PictureCheck picture) {
  if (tools.demux != nullptr) {
    return demux_track_ends(*tools.demux, path, origin, limits, picture);
  }
  return ffprobe_reading(tools.ffprobe, path, origin, {}, limits, picture);
}

}  // namespace zuvan
