// Saves of real media as the page starts them, measured from outside with ffprobe and the
// decoded pictures: every result lasts what the plan said, its timestamps start at 0 without
// jumps, and no frame of a removed stretch is in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>

#include "core/json_reader.h"
#include "support/edit_media.h"
#include "support/edit_saves.h"
#include "support/headless.h"
#include "support/mp4_boxes.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;
using testing::output_of;
using testing::run_save;
using testing::text;

// Every picture of the table's media lasts this long (25 fps).
constexpr double kFrame = 0.04;

double number_in(const json::Value* v) {
  if (v == nullptr) return NAN;
  if (v->is_number()) return v->number_as_double();
  if (v->kind() != json::Kind::String) return NAN;
  char* end = nullptr;
  const double d = std::strtod(v->as_string().c_str(), &end);
  return end != v->as_string().c_str() ? d : NAN;
}

struct Packet {
  double pts = 0;
  double duration = 0;
  double size = 0;  // bytes
};

// When a cue shows, on its file's time line.
struct Cue {
  double start = 0;
  double end = 0;
};

// One stream of a file as ffprobe reads it.
struct Track {
  std::string kind;
  std::string codec;
  double stated = NAN;          // the duration its header states, if any
  std::vector<Packet> packets;  // in presentation order, those the file hides left out

  double first() const { return packets.empty() ? NAN : packets.front().pts; }
  double end() const {
    double e = NAN;
    for (const auto& p : packets)
      e = std::isnan(e) ? p.pts + p.duration : std::max(e, p.pts + p.duration);
    return e;
  }
  double longest_packet() const {
    double d = 0;
    for (const auto& p : packets)
      d = std::max(d, p.duration);
    return d;
  }
  // The cues: the packets that hold text (an MP4 text track fills the time between cues with
  // empty ones).
  std::vector<Cue> cues() const {
    std::vector<Cue> shown;
    for (const auto& p : packets) {
      if (p.size > 2) shown.push_back({p.pts, p.pts + p.duration});
    }
    return shown;
  }
  // Sound that is cut to the sample: PCM and FLAC.
  bool lossless_sound() const {
    return kind == "audio" && (codec.rfind("pcm_", 0) == 0 || codec == "flac" || codec == "alac");
  }
  double typical_packet() const {
    std::vector<double> d;
    for (const auto& p : packets)
      d.push_back(p.duration);
    if (d.empty()) return 0;
    std::nth_element(d.begin(), d.begin() + static_cast<long>(d.size() / 2), d.end());
    return d[d.size() / 2];
  }
};

struct Measured {
  double duration = NAN;
  double start = 0;
  std::vector<Track> tracks;
};

// How long a file lasts: from its start to the end of its furthest track, or its stated
// duration where that is longer (a recording written live states none; a header may state
// less than its packets hold).
double length_of(const Measured& m) {
  double end = m.start;
  for (const auto& t : m.tracks) {
    if (!t.packets.empty()) end = std::max(end, t.end());
  }
  return std::isnan(m.duration) ? end - m.start : std::max(m.duration, end - m.start);
}

// How many data tracks (a MOV file's timecode) a file holds.
std::size_t data_tracks(const Measured& m) {
  return static_cast<std::size_t>(std::count_if(m.tracks.begin(), m.tracks.end(),
                                                [](const Track& t) { return t.kind == "data"; }));
}

// The tools' messages are left out of what they list: they come on the same pipe, amid it (a
// source cut off has the tool say so, a capture's pictures before its first key frame have it
// complain).
Measured measure(const fs::path& file) {
  const auto parsed = json::parse(output_of(
      "ffprobe -v fatal -show_entries format=duration,start_time:stream=index,codec_type,"
      "codec_name,duration:packet=stream_index,pts_time,dts_time,duration_time,size,flags -of "
      "json 'file:" +
      file.string() + "'"));
  Measured m;
  if (!parsed.ok()) return m;
  const json::Value& report = *parsed;
  if (const auto* format = report.find("format")) {
    m.duration = number_in(format->find("duration"));
    const double start = number_in(format->find("start_time"));
    m.start = std::isnan(start) ? 0 : start;
  }
  std::map<double, std::size_t> by_index;
  std::set<std::size_t> untimed;  // tracks with packets that have no presentation time
  if (const auto* streams = report.find("streams")) {
    for (const auto& s : streams->items()) {
      by_index[number_in(s.find("index"))] = m.tracks.size();
      const auto* kind = s.find("codec_type");
      const auto* codec = s.find("codec_name");
      m.tracks.push_back({kind != nullptr ? kind->as_string() : "",
                          codec != nullptr ? codec->as_string() : "",
                          number_in(s.find("duration")),
                          {}});
    }
  }
  if (const auto* packets = report.find("packets")) {
    for (const auto& p : packets->items()) {
      const auto at = by_index.find(number_in(p.find("stream_index")));
      // An AVI file gives the packets of video with B-frames no presentation times: each lasts
      // one frame from its decoding time (placed by their count below).
      double pts = number_in(p.find("pts_time"));
      if (at != by_index.end() && std::isnan(pts)) untimed.insert(at->second);
      if (std::isnan(pts)) pts = number_in(p.find("dts_time"));
      if (at == by_index.end() || std::isnan(pts)) continue;
      // Packets the file's edit list hides ("D", discard) are decoded but never shown.
      const auto* flags = p.find("flags");
      if (flags != nullptr && flags->as_string().find('D') != std::string::npos) continue;
      const double duration = number_in(p.find("duration_time"));
      m.tracks[at->second].packets.push_back(
          {pts, std::isnan(duration) ? 0 : duration, number_in(p.find("size"))});
    }
  }
  // Untimed packets each hold one picture, one frame after the one before from the first:
  // their decoding times may pass over places where the file holds none (an Xvid AVI's at its
  // start), which no picture fills.
  for (const std::size_t i : untimed) {
    auto& packets = m.tracks[i].packets;
    const double step = packets.empty() || packets[0].duration <= 0 ? kFrame : packets[0].duration;
    for (std::size_t k = 1; k < packets.size(); ++k)
      packets[k].pts = packets[0].pts + static_cast<double>(k) * step;
  }
  for (auto& t : m.tracks) {
    std::stable_sort(t.packets.begin(), t.packets.end(),
                     [](const Packet& a, const Packet& b) { return a.pts < b.pts; });
  }
  return m;
}

// The decoding time of the first video packet of a file that gives its video packets no
// presentation times (AVI with B-frames); none for other files.
std::optional<double> untimed_video_start(const fs::path& file) {
  const std::string line = output_of(
      "ffprobe -v error -select_streams v:0 -read_intervals %+#1 -show_entries "
      "packet=pts_time,dts_time -of csv=p=0 'file:" +
      file.string() + "'");
  if (!line.starts_with("N/A,")) return std::nullopt;
  return std::atof(line.substr(4).c_str());
}

// The times of the packets a file's first video stream shows (those its edit list hides left
// out), on the file's own time line and in order, where each packet's presentation time is its
// decoding time; none where one is not (or has none).
std::optional<std::vector<double>> times_as_decoded(const fs::path& file, double start) {
  std::istringstream lines(output_of(
      "ffprobe -v error -select_streams v:0 -show_entries packet=pts_time,dts_time,flags -of "
      "csv=p=0 'file:" +
      file.string() + "'"));
  std::vector<double> times;
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string f; std::getline(parts, f, ',');)
      fields.push_back(f);
    if (fields.size() < 3) continue;
    if (fields[0] != fields[1] || fields[0] == "N/A") return std::nullopt;
    if (fields[2].find('D') == std::string::npos) times.push_back(std::atof(fields[0].c_str()));
  }
  std::sort(times.begin(), times.end());
  for (auto& t : times)
    t -= start;
  return times;
}

// The decoded pictures of a file's first video stream: their times on the file's own time line
// (its start taken off) and their hashes. Where the file gives no presentation times, the
// decoder shows each picture a few frames after its place (its delay): the times are taken
// back so that the first picture, the first key frame, shows at its decoding time. Where it
// times every picture as it is decoded although it stores them out of the order they are shown
// in (its offsets between the two lost), the pictures show in the order the decoder gives them
// out, one after another at the packets' times (the times it guesses for them mix the two and
// pass over some).
std::vector<std::pair<double, std::string>> pictures(const fs::path& file, double start) {
  std::istringstream lines(output_of("ffmpeg -nostdin -v fatal -copyts -i 'file:" + file.string() +
                                     "' -map 0:v:0 -fps_mode passthrough -enc_time_base -1 -f "
                                     "framemd5 -"));
  double tb = kFrame;
  std::vector<std::pair<double, std::string>> out;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("#tb 0:", 0) == 0) {
      const auto slash = line.find('/');
      tb = std::atof(line.substr(6, slash - 6).c_str()) / std::atof(line.substr(slash + 1).c_str());
    }
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string f; std::getline(parts, f, ',');)
      fields.push_back(f.substr(f.find_first_not_of(' ')));
    if (fields.size() < 6) continue;
    out.emplace_back(std::atof(fields[2].c_str()) * tb - start, fields[5]);
  }
  if (const auto decoded = times_as_decoded(file, start);
      decoded && decoded->size() == out.size()) {
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i].first = (*decoded)[i];
  }
  if (const auto first = untimed_video_start(file); first && !out.empty()) {
    const double delay = out.front().first - (*first - start);
    for (auto& p : out)
      p.first -= delay;
  }
  return out;
}

// Where the parts of a video split at `point` meet, on the file's own time line: the next part
// begins at the first key frame at or after the point, and the part before ends at the first
// picture stored from that key frame on (pictures stored after a key frame that show before it
// can be copied into neither part).
struct Boundary {
  double end = 0;
  double start = 0;
};

// The decoded pictures of a file's first video stream in the order shown: where each shows
// (taken back by the decoder's delay, as the pictures are) and the place in the file of the
// packet it came from.
std::vector<std::pair<double, long long>> shown_frames(const fs::path& file, double start) {
  std::istringstream lines(
      output_of("ffprobe -v error -select_streams v:0 -show_entries "
                "frame=best_effort_timestamp_time,pkt_pos -of csv=p=0 'file:" +
                file.string() + "'"));
  std::vector<std::pair<double, long long>> frames;
  for (std::string line; std::getline(lines, line);) {
    const auto comma = line.find(',');
    // The last picture the decoder gives out may have no time: it is none of a key frame's.
    if (comma == std::string::npos || line.starts_with("N/A")) continue;
    frames.emplace_back(std::atof(line.c_str()) - start, std::atoll(line.c_str() + comma + 1));
  }
  if (const auto untimed = untimed_video_start(file); untimed && !frames.empty()) {
    const double first = frames.front().first;
    for (auto& f : frames)
      f.first -= first - (*untimed - start);
  }
  return frames;
}

std::optional<Boundary> boundary(const fs::path& file, double start, double point) {
  // Without presentation times: the key frame shows where the decoder shows it, and the part
  // before ends at the first picture shown of those stored from it on. Packets of a few bytes
  // hold no picture of their own (an Xvid AVI's placeholders, which it flags as key frames).
  if (untimed_video_start(file)) {
    const auto frames = shown_frames(file, start);
    std::istringstream lines(output_of(
        "ffprobe -v error -select_streams v:0 -show_entries packet=size,pos,flags -of csv=p=0 "
        "'file:" +
        file.string() + "'"));
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      long long size = 0, pos = 0;
      char comma = 0;
      std::string flags;
      fields >> size >> comma >> pos >> comma >> flags;
      if (flags.empty() || flags[0] != 'K' || size <= 8) continue;
      const auto key = std::find_if(frames.begin(), frames.end(),
                                    [&](const auto& f) { return f.second == pos; });
      if (key == frames.end() || key->first < point - 0.0005) continue;
      double end = key->first;
      for (const auto& f : frames) {
        if (f.second >= pos) end = std::min(end, f.first);
      }
      return Boundary{end, key->first};
    }
    return std::nullopt;
  }
  // An MPEG program stream times a picture only where a packet of it begins: the others are
  // timed as they are shown.
  std::istringstream lines(output_of(
      "ffprobe -v fatal -fflags +genpts -select_streams v:0 -show_entries packet=pts_time,flags "
      "-of csv=p=0 'file:" +
      file.string() + "'"));
  std::optional<Boundary> found;
  for (std::string line; std::getline(lines, line);) {
    const auto comma = line.find(',');
    if (comma == std::string::npos) continue;
    const double pts = std::atof(line.c_str()) - start;
    const bool key = line[comma + 1] == 'K';
    if (found && key && pts > found->start) break;
    if (!found && key && pts >= point - 0.0005) found = Boundary{pts, pts};
    if (found) found->end = std::min(found->end, pts);
  }
  return found;
}

// Where the first key frame of a file's first video stream shows, on the file's own time line,
// when the stream begins with other pictures (a capture cut part-way through a group of
// pictures); 0 when it begins at a key frame.
double opening_key_frame(const fs::path& file, double start) {
  std::istringstream lines(output_of(
      "ffprobe -v fatal -select_streams v:0 -show_entries packet=pts_time,flags -of csv=p=0 "
      "'file:" +
      file.string() + "'"));
  bool first = true;
  for (std::string line; std::getline(lines, line);) {
    const auto comma = line.find(',');
    if (comma == std::string::npos) continue;
    const bool key = line[comma + 1] == 'K';
    if (first && key) return 0;
    first = false;
    if (key) return std::atof(line.c_str()) - start;
  }
  return 0;
}

// The turn of a file's first video stream as ffprobe gives it ("-90"), empty when it has none.
std::string rotation_of(const fs::path& file) {
  const std::string out = output_of(
      "ffprobe -v fatal -select_streams v:0 -show_entries stream_side_data=rotation -of csv=p=0 "
      "'file:" +
      file.string() + "'");
  return out.substr(0, out.find_first_of("\n,"));
}

struct Stretch {
  double from = 0;
  double to = 0;
};

// What one result should be: the source's stretches it holds, in order.
struct Expected {
  std::vector<Stretch> stretches;
  // A raw stream gives its pictures only the times they are decoded at, which a copy keeps:
  // only their count and order are checked, not when each shows.
  bool decode_times = false;
  double length() const {
    double sum = 0;
    for (const auto& s : stretches)
      sum += s.to - s.from;
    return sum;
  }
};

using Pictures = std::vector<std::pair<double, std::string>>;

// The decoded sound of a file's first sound stream as 16-bit samples, channel by channel, as
// the tool gives it with `options` ("-ac 1" for one channel, say).
std::string sound_samples(const fs::path& file, const std::string& options = "") {
  std::string out;
  const std::string command = "ffmpeg -nostdin -v error -i 'file:" + file.string() +
                              "' -map 0:a:0 " + options + " -f s16le - 2>/dev/null";
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
      out.append(buffer, got);
    ::pclose(pipe);
  }
  return out;
}

// Where the beeps of a file's first sound stream begin, in seconds on the file's own time line
// when its first sample is at `first`: each sample louder than a quarter of full scale after at
// least 0.3 s of quieter ones (so a tone or noise has none). The samples are placed by their
// packets' times: a gap between two stretches' sound (less than a packet, where a stretch's
// sound ends on a packet before its end) is heard as silence, as a player plays it.
std::vector<double> beeps(const fs::path& file, double first) {
  const std::string mono =
      sound_samples(file, "-af aresample=async=1:min_hard_comp=0.001 -ac 1 -ar 48000");
  std::vector<double> onsets;
  std::size_t quiet = 0;
  for (std::size_t i = 0; i + 1 < mono.size(); i += 2) {
    const auto sample = static_cast<std::int16_t>(static_cast<unsigned char>(mono[i]) |
                                                  static_cast<unsigned char>(mono[i + 1]) << 8);
    if (std::abs(sample) < 8192) {
      ++quiet;
      continue;
    }
    if (quiet >= 14400) onsets.push_back(first + static_cast<double>(i / 2) / 48000);
    quiet = 0;
  }
  return onsets;
}

// What a result is checked against: the source's pictures, cues, attachments, beeps and where
// its streams begin.
struct Source {
  fs::path path;
  Pictures pictures;
  std::vector<Cue> cues;  // of its first subtitle track
  std::size_t attachments = 0;
  std::vector<double> beeps = {};
  // Where each kind of stream begins and ends (its first timestamp, and the end of its last
  // packet), which may lie within the file's length.
  std::map<std::string, Stretch> spans = {};

  // Where a stream of `kind` begins in a result that holds `expected`, and how long it lasts:
  // a stream that begins later or ends earlier in the source than the stretches do does so in
  // the result too.
  Stretch span_in(const std::string& kind, const Expected& expected) const {
    const auto span = spans.find(kind);
    if (span == spans.end() || expected.stretches.empty()) return {0, expected.length()};
    double covered = 0;
    for (const auto& s : expected.stretches)
      covered +=
          std::max(0.0, std::min(s.to, span->second.to) - std::max(s.from, span->second.from));
    return {std::max(0.0, span->second.from - expected.stretches.front().from), covered};
  }

  // Where the longest stream of a result that holds `expected` ends: its length.
  double reach(const Expected& expected) const {
    double end = 0;
    for (const auto& [kind, span] : spans) {
      const Stretch in = span_in(kind, expected);
      end = std::max(end, in.from + in.to);
    }
    return spans.empty() ? expected.length() : end;
  }
};

// Whether `file` is an MPEG transport stream, by its extension.
bool transport_stream(const fs::path& file) {
  const std::string ext = file.extension().string();
  return ext == ".ts" || ext == ".mts" || ext == ".m2ts";
}

// The size of an MPEG transport stream's packets: 188 bytes, or 192 where each has a time stamp
// before it (M2TS, as AVCHD writes it); 0 for neither. Its first two packets start with the sync
// byte.
std::size_t transport_packet_size(const fs::path& file) {
  const std::string bytes = testing::read_file(file).substr(0, 400);
  for (const std::size_t size : {188u, 192u}) {
    const std::size_t sync = size - 188;
    if (bytes.size() > size + sync && bytes[sync] == 0x47 && bytes[size + sync] == 0x47) {
      return size;
    }
  }
  return 0;
}

// Checks that the sound of `result`, cut to the sample, is the source's sound of the
// stretches, sample for sample.
void check_samples(const fs::path& result, const fs::path& source, const Expected& expected) {
  std::istringstream format(output_of(
      "ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate,channels -of csv=p=0 "
      "'file:" +
      source.string() + "'"));
  double rate = 0;
  char comma = 0;
  std::size_t channels = 0;
  format >> rate >> comma >> channels;
  ASSERT_GT(rate, 0);
  ASSERT_GT(channels, 0u);
  const std::size_t frame = 2 * channels;
  const std::string all = sound_samples(source);
  std::string wanted;
  for (const auto& s : expected.stretches) {
    const auto from = static_cast<std::size_t>(std::llround(s.from * rate)) * frame;
    const auto to = static_cast<std::size_t>(std::llround(s.to * rate)) * frame;
    ASSERT_LE(to, all.size());
    wanted += all.substr(from, to - from);
  }
  const std::string got = sound_samples(result);
  EXPECT_EQ(got.size() / frame, wanted.size() / frame) << "samples";
  if (got == wanted) return;
  const std::size_t first =
      std::mismatch(got.begin(), got.end(), wanted.begin(), wanted.end()).first - got.begin();
  const auto found = all.find(got.substr(0, std::min<std::size_t>(got.size(), 64 * frame)));
  ADD_FAILURE() << "the sound differs from sample " << first / frame << " on; it begins with the "
                << "source's sound at "
                << (found == std::string::npos
                        ? std::string("no place")
                        : std::to_string(static_cast<double>(found / frame) / rate) + " s");
}

// Checks one result (measured as `m`) against the stretches of the source it should hold.
void check_result(const fs::path& result, const Measured& m, const Source& source,
                  const Expected& expected) {
  SCOPED_TRACE(result.filename().string());
  const double length = expected.length();
  const bool has_video = std::any_of(m.tracks.begin(), m.tracks.end(),
                                     [](const Track& t) { return t.kind == "video"; });
  // Within one frame, or one packet of sound where that is longer; sound alone that is cut to
  // the sample within a little more than one.
  bool lossless = !has_video;
  double within = kFrame;
  for (const auto& t : m.tracks) {
    if (t.kind != "audio") continue;
    within = std::max(within, t.longest_packet());
    lossless = lossless && t.lossless_sound();
  }
  within = lossless ? 0.001 : within + 0.002;
  EXPECT_NEAR(m.duration, source.reach(expected), within) << "the container's duration";
  std::size_t attachments = 0;
  for (std::size_t i = 0; i < m.tracks.size(); ++i) {
    const Track& t = m.tracks[i];
    SCOPED_TRACE("stream " + std::to_string(i) + " (" + t.kind + ")");
    if (t.kind == "attachment") {
      ++attachments;
      continue;
    }
    ASSERT_FALSE(t.packets.empty());
    if (t.kind == "subtitle") {
      // A cue never reaches outside the result, every cue that begins in a kept stretch is
      // there, and one already on screen where a stretch begins shows from its beginning until
      // the cue or the stretch ends.
      for (const auto& p : t.packets) {
        EXPECT_GE(p.pts, -0.001);
        EXPECT_LE(p.pts + p.duration, length + within) << "a cue at " << p.pts;
      }
      const auto shown = t.cues();
      const auto has_cue = [&](double at, std::optional<double> until) {
        return std::any_of(shown.begin(), shown.end(), [&](const Cue& r) {
          return std::fabs(r.start - at) <= within &&
                 (!until || std::fabs(r.end - *until) <= within);
        });
      };
      double offset = 0;
      for (const auto& s : expected.stretches) {
        for (const auto& c : source.cues) {
          if (c.start >= s.from && c.start < s.to) {
            const double at = offset + c.start - s.from;
            EXPECT_TRUE(has_cue(at, std::nullopt)) << "the cue of " << c.start << " at " << at;
          } else if (c.start < s.from && c.end > s.from + within) {
            const double until = offset + std::min(c.end, s.to) - s.from;
            EXPECT_TRUE(has_cue(offset, until)) << "the cue of " << c.start << "-" << c.end
                                                << " from " << offset << " to " << until;
          }
        }
        offset += s.to - s.from;
      }
      continue;
    }
    // An MPEG program or transport stream's time line starts later than 0 (its muxer's delay).
    const bool mpeg_stream = result.extension() == ".mpg" || transport_stream(result);
    const double origin = mpeg_stream ? m.start : 0;
    const Stretch span = source.span_in(t.kind, expected);
    EXPECT_NEAR(t.first() - origin, span.from, within) << "the first timestamp";
    EXPECT_NEAR(t.end() - t.first(), span.to, within) << "the stream's duration";
    // Nor does it state durations: ffprobe guesses them from the first and last timestamps it
    // reads.
    if (!std::isnan(t.stated) && !mpeg_stream) {
      EXPECT_NEAR(t.stated, span.to, within) << "the stated duration";
    }
    const double step = t.typical_packet();
    for (std::size_t k = 0; k + 1 < t.packets.size(); ++k) {
      const double gap = t.packets[k + 1].pts - t.packets[k].pts;
      EXPECT_LE(gap, step + within) << "a jump after " << t.packets[k].pts;
      if (gap > step + within) break;
    }
  }
  // A Matroska result keeps the source's attachments (the fonts of its subtitles).
  if (result.extension() == ".mkv") {
    EXPECT_EQ(attachments, source.attachments) << "attachments";
  }
  if (lossless) check_samples(result, source.path, expected);
  // Every beep of the kept stretches sounds where the plan puts it, and no other.
  if (!source.beeps.empty()) {
    std::vector<double> wanted;
    double offset = 0;
    for (const auto& s : expected.stretches) {
      for (double b : source.beeps) {
        if (b >= s.from && b < s.to - 0.06) wanted.push_back(offset + b - s.from);
      }
      offset += s.to - s.from;
    }
    const auto sound = std::find_if(m.tracks.begin(), m.tracks.end(),
                                    [](const Track& t) { return t.kind == "audio"; });
    ASSERT_NE(sound, m.tracks.end());
    const auto heard = beeps(result, sound->first() - m.start);
    EXPECT_EQ(heard.size(), wanted.size()) << "beeps";
    for (std::size_t i = 0; i < std::min(heard.size(), wanted.size()); ++i)
      EXPECT_NEAR(heard[i], wanted[i], 0.01) << "beep " << i;
  }
  if (!has_video) return;
  // Every picture is one of the source's kept ones, in order, where the plan puts it.
  std::map<std::string, double> source_time;
  std::vector<double> wanted;
  for (const auto& [t, hash] : source.pictures) {
    source_time.emplace(hash, t);
    for (const auto& s : expected.stretches) {
      if (t >= s.from - 0.0001 && t < s.to - 0.0001) wanted.push_back(t);
    }
  }
  std::vector<double> got;
  for (const auto& [t, hash] : pictures(result, m.start)) {
    const auto at = source_time.find(hash);
    ASSERT_NE(at, source_time.end()) << "a picture at " << t << " is none of the source's";
    double offset = 0;
    bool kept = false;
    for (const auto& s : expected.stretches) {
      if (at->second >= s.from - 0.0001 && at->second < s.to - 0.0001) {
        kept = true;
        if (!expected.decode_times) {
          EXPECT_NEAR(t, offset + at->second - s.from, within)
              << "the picture of " << at->second << " shows at " << t;
        }
        break;
      }
      offset += s.to - s.from;
    }
    EXPECT_TRUE(kept) << "the picture of " << at->second << " lies in a removed stretch";
    got.push_back(at->second);
  }
  EXPECT_EQ(got, wanted);
}

// The frame rate of a file's first video stream as ffprobe reads it ("25/1").
std::string frame_rate_of(const fs::path& file) {
  const std::string out = output_of(
      "ffprobe -v fatal -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 'file:" +
      file.string() + "'");
  return out.substr(0, out.find_first_of("\n,"));
}

// How many chapters `file` has.
std::size_t chapters_of(const fs::path& file) {
  // The tool's messages come on the same pipe: only the chapters' numbers count.
  std::istringstream lines(output_of(
      "ffprobe -v fatal -show_entries chapter=id -of csv=p=0 'file:" + file.string() + "'"));
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line);)
    count += !line.empty() && line.find_first_not_of("0123456789") == std::string::npos ? 1 : 0;
  return count;
}

// How many sound tracks a save of `file` (measured as `whole`) keeps: those of the program that
// carries its first video (else of the first program) where several programs carry its streams,
// else all.
std::size_t kept_sound_tracks(const fs::path& file, const Measured& whole) {
  const auto parsed = json::parse(output_of(
      "ffprobe -v fatal -show_entries program=program_num:stream=index,codec_type -of json "
      "'file:" +
      file.string() + "'"));
  const auto* programs = parsed.ok() ? parsed->find("programs") : nullptr;
  if (programs != nullptr && programs->items().size() > 1) {
    for (const auto& program : programs->items()) {
      std::size_t videos = 0, sounds = 0;
      for (const auto& s : program.find("streams")->items()) {
        const std::string kind = s.find("codec_type")->as_string();
        videos += kind == "video" ? 1 : 0;
        sounds += kind == "audio" ? 1 : 0;
      }
      if (videos > 0) return sounds;
    }
    // Of programs of sound alone, the first.
    for (const auto& program : programs->items()) {
      if (!program.find("streams")->items().empty()) return program.find("streams")->items().size();
    }
  }
  return static_cast<std::size_t>(std::count_if(whole.tracks.begin(), whole.tracks.end(),
                                                [](const Track& t) { return t.kind == "audio"; }));
}

// What the results of saves of `file` (measured as `whole`) are checked against.
Source source_of(const fs::path& file, const Measured& whole, bool video) {
  Source original{file, video ? pictures(file, whole.start) : Pictures(), {}, 0};
  for (const auto& t : whole.tracks) {
    if (t.kind == "subtitle" && original.cues.empty()) original.cues = t.cues();
    if (t.kind == "attachment") ++original.attachments;
    if ((t.kind == "video" || t.kind == "audio") && !t.packets.empty()) {
      original.spans.emplace(t.kind, Stretch{t.first() - whole.start, t.end() - whole.start});
    }
  }
  if (const auto sound = original.spans.find("audio"); sound != original.spans.end()) {
    original.beeps = beeps(file, sound->second.from);
  }
  return original;
}

struct Row {
  const char* name;       // the test's name
  const char* media;      // exact_media's name
  const char* kind;       // "video", "audio" or "split"
  const char* more;       // the request's other members
  const char* ops;        // for the plan ("[]" for a split)
  const char* note = "";  // one of the save's notes, when given
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << row.name;
}

// What the rows keep of 12 s: one stretch (moved back to a key frame), all but one, all but two,
// the first five seconds, three.
constexpr const char* kKeepOne = R"([{"type":"keep","from":3.3,"to":8.7}])";
constexpr const char* kRemoveOne = R"([{"type":"remove","from":4.2,"to":8.3}])";
// Said where a mute's sound, encoded anew, can't go into the source's file type (WebM).
constexpr const char* kSoundIntoMkv =
    "This file type can't take the re-encoded sound, so the result is an MKV.";
// Said where a stretch could not be joined to the next by copying, with how much was left out.
#define LEFT_OUT_START \
  "Some of the video kept next to a cut couldn't be joined without re-encoding, so "
#define LEFT_OUT(seconds) \
  LEFT_OUT_START seconds " seconds of it were left out (the plan's parts show what is kept)."
constexpr std::string_view kLeftOut = LEFT_OUT_START;
// Said where a stretch had no key frame of its own to start from, with how much was left out.
#define UNSTARTABLE(seconds)                                                               \
  "Some of the video kept has no key frame of its own to start from without re-encoding, " \
  "so " seconds " seconds of it were left out (the plan's parts show what is kept)."
constexpr const char* kRemoveTwo =
    R"([{"type":"remove","from":2.1,"to":4.4},{"type":"remove","from":7.2,"to":9.5}])";
constexpr const char* kKeepStart = R"([{"type":"keep","from":0,"to":5}])";
// Said of "midgop.ts", whose first picture that decodes shows at 0.83 s.
constexpr const char* kCutOffStart =
    "This recording begins part-way through the video's pictures, which can't be shown until "
    "its first key frame, so the first 0.8 seconds were left out.";
constexpr const char* kOtherPrograms =
    "This recording holds more than one program: only the first is saved, the others are left "
    "out.";
constexpr const char* kKeepThree =
    R"([{"type":"keep","from":1,"to":3.5},{"type":"keep","from":5.2,"to":7},)"
    R"({"type":"keep","from":9.1,"to":11}])";
// Six stretches, one after each key frame of a file that has one every 2 s.
constexpr const char* kKeepSix =
    R"([{"type":"keep","from":0.3,"to":1.5},{"type":"keep","from":2.2,"to":3.4},)"
    R"({"type":"keep","from":4.1,"to":5.6},{"type":"keep","from":6.3,"to":7.5},)"
    R"({"type":"keep","from":8.2,"to":9.6},{"type":"keep","from":10.4,"to":11.5}])";

// Each fault of the report, and every container, at least once; not every combination.
const Row kRows[] = {
    // An MP4 text track kept with the cut, also into MKV (where it becomes SubRip).
    {"MovTextKeepOne", "movtext.mp4", "video", "", kKeepOne},
    {"MovTextRemoveOne", "movtext.mp4", "video", "", kRemoveOne},
    {"MovTextRemoveOneAsMkv", "movtext.mp4", "video", R"("format":"mkv")", kRemoveOne},
    {"MovTextSplit", "movtext.mp4", "split", R"("splitAt":[4,8])", "[]"},
    {"MovTextKeepOneAsMkv", "movtext.mp4", "video", R"("format":"mkv")", kKeepOne},
    {"MovTextSplitAsMkv", "movtext.mp4", "split", R"("format":"mkv","splitAt":[4,8])", "[]"},
    {"MovTextSound", "movtext.mp4", "audio", "", kKeepThree},
    // SubRip and ASS in Matroska, also into MP4.
    {"SubsKeepOne", "subs.mkv", "video", "", kKeepOne},
    {"SubsRemoveOneAsMp4", "subs.mkv", "video", R"("format":"mp4","subs":[2])", kRemoveOne},
    {"SubsSplit", "subs.mkv", "split", R"("splitAt":[4,8])", "[]"},
    {"SubsSplitAsMp4", "subs.mkv", "split", R"("format":"mp4","splitAt":[4,8])", "[]"},
    {"Vp9OpusRemoveOne", "vp9.webm", "video", "", kRemoveOne},
    {"Vp9OpusSplit", "vp9.webm", "split", R"("splitAt":[4,8])", "[]"},
    {"Vp9OpusKeepThree", "vp9.webm", "video", "", kKeepThree},
    {"Vp9OpusSound", "vp9.webm", "audio", "", kRemoveOne},
    {"PcmMovKeepThree", "pcm.mov", "video", "", kKeepThree},
    {"PcmMovSound", "pcm.mov", "audio", "", kKeepOne},
    {"PcmMovSplit", "pcm.mov", "split", R"("splitAt":[4,8])", "[]"},
    {"PcmMovMuteSaysAac", "pcm.mov", "video", "", R"([{"type":"mute","from":2,"to":3}])",
     "Muting re-encodes the sound as AAC."},
    // Removals that begin between two pictures: the stretch before ends on the nearer one.
    {"RemovalsBetweenPictures", "movtext.mp4", "video", "",
     R"([{"type":"remove","from":2.13,"to":4.4},{"type":"remove","from":7.27,"to":9.5}])"},
    // Key frames every 2 s: the removed stretch begins on the key frame at 2 s.
    {"BFramesKeepOne", "bframes.mp4", "video", "", kKeepOne},
    {"BFramesRemoveOne", "bframes.mp4", "video", "", R"([{"type":"remove","from":2,"to":5.5}])"},
    {"BFramesKeepThree", "bframes.mp4", "video", "", kKeepThree},
    {"BFramesSplit", "bframes.mp4", "split", R"("splitAt":[4,8])", "[]"},
    // Two points that find the same key frame (at 6 s), and one after the last key frame.
    {"BFramesSplitAtFewerKeyFrames", "bframes.mp4", "split", R"("splitAt":[4.2,5.4,10.5])", "[]",
     "Some split points have no key frame between them where a part can start, so there are "
     "fewer parts."},
    {"BFramesSound", "bframes.mp4", "audio", "", kKeepThree},
    // More stretches than pieces are cut at once: runs that each cut several of them.
    {"BFramesKeepSix", "bframes.mp4", "video", "", kKeepSix},
    // Pictures stored out of order and timed as they are decoded (the composition offsets
    // zeroed): each stretch, one from the start that ends part-way through a group of pictures
    // too, holds the pictures a player shows in it, in the order shown.
    {"ZeroedOffsetsKeepOne", "zeroed-offsets.mp4", "video", "", kKeepOne},
    {"ZeroedOffsetsRemoveTwo", "zeroed-offsets.mp4", "video", "", kRemoveTwo},
    {"ZeroedOffsetsKeepStart", "zeroed-offsets.mp4", "video", "", kKeepStart},
    // x265's key frames after the first are open: pictures after them show before them.
    {"HevcKeepOne", "hevc.mkv", "video", "", kKeepOne},
    {"HevcRemoveOne", "hevc.mkv", "video", "", kRemoveOne},
    {"HevcKeepThree", "hevc.mkv", "video", "", kKeepThree},
    {"HevcSplit", "hevc.mkv", "split", R"("splitAt":[4,8])", "[]"},
    // Joins at CRA key frames whose order count's lowest bits lie behind the stretch joined to
    // them (in Matroska pieces): the piece that starts at the key frame starts the count afresh,
    // and every stretch is kept whole.
    {"HevcRemoveLong", "hevc.mkv", "video", "", R"([{"type":"remove","from":2.2,"to":8}])"},
    {"HevcKeepSix", "hevc.mkv", "video", "", kKeepSix},
    {"SubsKeepSix", "subs.mkv", "video", "", kKeepSix},
    {"HevcRemoveTwo", "hevc.mkv", "video", "",
     R"([{"type":"remove","from":1,"to":7},{"type":"remove","from":8,"to":8.9}])"},
    // x265's CRA pictures every 2 s at 30 fps, whose order count wraps every 256 pictures (in
    // MOV pieces), one and two stretches removed: every stretch is kept whole.
    {"HevcOrderWrapsRemoveOne", "hevc-30fps.mp4", "video", "",
     R"([{"type":"remove","from":3.1,"to":6.4}])"},
    {"HevcOrderWrapsRemoveTwo", "hevc-30fps.mp4", "video", "",
     R"([{"type":"remove","from":3.1,"to":6.4},{"type":"remove","from":11.2,"to":14.5}])"},
    {"HevcOrderWrapsRemoveTwoAsMkv", "hevc-30fps.mp4", "video", R"("format":"mkv")",
     R"([{"type":"remove","from":3.1,"to":6.4},{"type":"remove","from":11.2,"to":14.5}])"},
    // Every file type a sound save writes, kept, removed and split.
    {"FlacKeepOne", "tone.flac", "audio", "", R"([{"type":"keep","from":9,"to":11.5}])"},
    {"FlacRemoveOne", "tone.flac", "audio", "", kRemoveOne},
    {"FlacSplit", "tone.flac", "split", R"("splitAt":[4,8])", "[]"},
    {"Mp3KeepOne", "tone.mp3", "audio", "", kKeepOne},
    {"Mp3RemoveOne", "tone.mp3", "audio", "", kRemoveOne},
    {"Mp3Split", "tone.mp3", "split", R"("splitAt":[4,8])", "[]"},
    {"M4aKeepThree", "tone.m4a", "audio", "", kKeepThree},
    {"M4aKeepSix", "tone.m4a", "audio", "", kKeepSix},
    {"FlacKeepSix", "tone.flac", "audio", "", kKeepSix},
    {"M4aRemoveOne", "tone.m4a", "audio", "", kRemoveOne},
    {"M4aSplit", "tone.m4a", "split", R"("splitAt":[4,8])", "[]"},
    {"WavKeepThree", "tone.wav", "audio", "", kKeepThree},
    {"WavRemoveOne", "tone.wav", "audio", "", kRemoveOne},
    {"WavSplit", "tone.wav", "split", R"("splitAt":[4,8])", "[]"},
    {"OpusKeepOne", "tone.opus", "audio", "", kKeepOne},
    {"OpusRemoveOne", "tone.opus", "audio", "", kRemoveOne},
    {"OpusSplit", "tone.opus", "split", R"("splitAt":[4,8])", "[]"},
    {"AiffKeepOne", "tone.aiff", "audio", "", kKeepOne},
    {"AiffRemoveOne", "tone.aiff", "audio", "", kRemoveOne},
    {"AiffSplit", "tone.aiff", "split", R"("splitAt":[4,8])", "[]"},
    {"VorbisRemoveOne", "tone.ogg", "audio", "", kRemoveOne,
     "Vorbis sound is copied in whole packets, so the sound of each kept part may be cut up to "
     "about 40 ms off."},
    {"Mp3KeepThreeSaysHowFarOff", "tone.mp3", "audio", "", kKeepThree,
     "MP3 sound is copied in whole packets, so the sound of each kept part may be cut up to "
     "about 90 ms off."},
    // What a save leaves out or encodes anew is said: a second video track, a cover picture,
    // and the sound of a mute, which becomes AAC.
    {"SecondVideoKeepOne", "covers.mp4", "video", "", kKeepOne,
     "Only the first video track is saved; the others are left out."},
    {"CoverSplit", "covers.mp4", "split", R"("splitAt":[4,8])", "[]",
     "The cover picture is left out of the result."},
    {"FlacMuteBecomesAac", "tone.flac", "audio", "",
     R"([{"type":"keep","from":1,"to":9},{"type":"mute","from":2,"to":3}])",
     "Muting re-encodes the sound as AAC, so the result is an M4A file."},
    // ALAC is cut to the sample, as FLAC is.
    {"AlacKeepOne", "alac.m4a", "audio", "", kKeepOne},
    {"AlacRemoveOne", "alac.m4a", "audio", "", kRemoveOne},
    {"AlacSplit", "alac.m4a", "split", R"("splitAt":[4,8])", "[]"},
    // Parts and stretches where the source has no more sound (it ends at 7 s) hold the picture
    // alone.
    {"SoundEndsEarlySplit", "shortsound.mp4", "split", R"("splitAt":[4,8])", "[]"},
    {"SoundEndsEarlyKeepAfterIt", "shortsound.mp4", "video", "",
     R"([{"type":"keep","from":8.5,"to":11}])"},
    {"SoundEndsEarlyRemoveOne", "shortsound.mp4", "video", "", kRemoveOne},
    // A turned MP4 saved as MKV stays an MP4 that keeps its turn.
    {"TurnedAsMkvStaysMp4", "turned.mp4", "video", R"("format":"mkv")", kKeepOne,
     "Rotation is stored in MP4 files, so the result is an MP4."},
    {"VorbisSplit", "tone.ogg", "split", R"("splitAt":[4,8])", "[]",
     "Vorbis sound is copied in whole packets, so the sound of each kept part may be cut up to "
     "about 40 ms off."},
    // MP2 has no file type of its own: its sound is copied into Matroska.
    {"Mp2KeepThree", "tone.mka", "audio", "", kKeepThree},
    {"Mp2RemoveOne", "tone.mka", "audio", "", kRemoveOne},
    {"Mp2Split", "tone.mka", "split", R"("splitAt":[4,8])", "[]"},
    // A raw stream is wrapped whole.
    {"RawStream", "stream.h264", "video", "", "[]"},
    // Raw streams with B-frames, whose first pictures are decoded before the one shown first:
    // every picture is kept, from the first.
    {"RawStreamWithBFrames", "bframes.h264", "video", "", "[]"},
    {"RawHevcStream", "stream.hevc", "video", "", "[]"},
    // A file whose edit list hides what it holds before its start, saved in pieces.
    {"EditListRemoveTwo", "editlist.mp4", "video", "",
     R"([{"type":"remove","from":3.1,"to":6.4},{"type":"remove","from":9.1,"to":10.5}])"},
    {"EditListRemoveOne", "editlist.mp4", "video", "", kRemoveOne},
    // A first stretch shorter than a second: where it can end is read from the file's first
    // packet, which a seek to its start passes over (copied to its length, it held pictures
    // of the stretch after it).
    {"EditListShortFirstStretch", "editlist.mp4", "video", "",
     R"([{"type":"remove","from":0.5,"to":4.2}])"},
    // A stretch kept between two removed ones from its key frame (6.68 s) for 0.11 s: the picture
    // decoded after the key frame shows past its end, so no copy of it stops after whole pictures,
    // and it is left out (copied to its length it held pictures of the stretch after it).
    {"EditListShortStretchLeftOut", "editlist.mp4", "video", "",
     R"([{"type":"remove","from":4.2,"to":6.5},{"type":"remove","from":6.79,"to":9.5}])",
     LEFT_OUT("0.2")},
    // Open GOPs: joins at key frames whose neighbours refer across them, and a split.
    {"OpenGopKeepThree", "opengop.mp4", "video", "", kKeepThree},
    {"OpenGopRemoveOne", "opengop.mp4", "video", "", kRemoveOne},
    {"OpenGopSplit", "opengop.mp4", "split", R"("splitAt":[4,8])", "[]"},
    // Two stretches removed: the decoder fills the gap in the pictures' count before a key frame
    // with copies counted after the stretch joined to it, which must still come before the key
    // frame; a stretch too short for any end that does is left out.
    {"OpenGopRemoveTwo", "opengop-long.mp4", "video", "",
     R"([{"type":"remove","from":1.5,"to":4.5},{"type":"remove","from":8.5,"to":13.3}])"},
    {"OpenGopRemoveTwoLeavingASliver", "opengop-long.mkv", "video", "",
     R"([{"type":"remove","from":3.28,"to":7.66},{"type":"remove","from":8.17,"to":19.28}])",
     LEFT_OUT("0.6")},
    // A cue on screen where a stretch or part begins (6-9 s at the key frames of 7 and 8 s, and
    // 3.8-5 s at the split's 4 s), and the font of the cues, in one stretch, pieces and a split.
    {"FontsKeepInCue", "fonts.mkv", "video", "", R"([{"type":"keep","from":7.3,"to":11}])"},
    {"FontsKeepTwoInCue", "fonts.mkv", "video", "",
     R"([{"type":"keep","from":1,"to":3.5},{"type":"keep","from":7.3,"to":11}])"},
    {"FontsSplit", "fonts.mkv", "split", R"("splitAt":[4,8])", "[]"},
    // PCM cut to the sample, in a sound save of one stretch and of pieces, and a split.
    {"NoiseWavKeepOne", "noise.wav", "audio", "", kKeepOne},
    {"NoiseWavRemoveOne", "noise.wav", "audio", "", kRemoveOne},
    {"NoiseWavSplit", "noise.wav", "split", R"("splitAt":[4,8])", "[]"},
    // AVI gives video with B-frames no presentation times: its key frames are found, each
    // stretch starts at the key frame before it and the video is held to it by its packets.
    {"AviBFramesKeepStart", "bframes.avi", "video", "", kKeepStart},
    {"AviBFramesRemoveTwo", "bframes.avi", "video", "", kRemoveTwo},
    {"AviBFramesSplit", "bframes.avi", "split", R"("splitAt":[4,8])", "[]"},
    {"Mpeg4AviKeepStart", "mpeg4.avi", "video", "", kKeepStart},
    {"Mpeg4AviRemoveTwo", "mpeg4.avi", "video", "", kRemoveTwo},
    {"Mpeg4AviSplit", "mpeg4.avi", "split", R"("splitAt":[4,8])", "[]"},
    {"XvidKeepThree", "xvid.avi", "video", "", kKeepThree},
    // Xvid's packed B-frames: each stretch and part starts at its own key frame, not at the one
    // before (where the tool's seek landed when aimed at the picture's place rather than the
    // key frame's decoding time, which lags it), and ends where its last picture shows.
    {"XvidPackedKeepOne", "xvid-packed.avi", "video", "", kKeepOne},
    {"XvidPackedRemoveTwo", "xvid-packed.avi", "video", "", kRemoveTwo},
    {"XvidPackedSplit", "xvid-packed.avi", "split", R"("splitAt":[4,8])", "[]"},
    // MPEG-2 with B-frames in a program stream, some of whose pictures have no presentation
    // time (cut as the same video in MPEG-TS is): a stretch, pieces and a split.
    {"Mpeg2PsKeepOne", "mpeg2.mpg", "video", "", kKeepOne},
    {"Mpeg2PsRemoveTwo", "mpeg2.mpg", "video", "", kRemoveTwo},
    {"Mpeg2PsSplit", "mpeg2.mpg", "split", R"("splitAt":[4,8])", "[]"},
    // Intra refresh: the key frames each second that only start a refresh are no places to
    // start a stretch; it starts at an IDR picture (0 and 6 s), and one that none can start
    // (9.1-11 s) is left out and said, with the key frames as the cause, not a join.
    {"IntraRefreshRemoveOne", "refresh.mp4", "video", "", kRemoveOne},
    {"IntraRefreshKeepThree", "refresh.mp4", "video", "", kKeepThree, UNSTARTABLE("1.9")},
    // An edit list that starts the picture at 1 s and hides pictures before it: a stretch that
    // starts at a later key frame is copied exactly (one from the start is refused, below).
    {"LateHiddenKeepOne", "late-hidden.mp4", "video", "", kKeepOne},
    // Sound that begins before the first picture (at 0.7 s) is kept with a stretch or part from
    // the start: one stretch, pieces, a split and the sound alone.
    {"LateKeepStart", "late.mp4", "video", "", kKeepStart},
    {"LateKeepStartInMkv", "late.mkv", "video", "", kKeepStart},
    {"LateRemoveOne", "late.mkv", "video", "", R"([{"type":"remove","from":2,"to":4}])"},
    // The stretch kept from the start ends before the first picture (0.7 s): sound alone. An MP4
    // piece of it has no video track, and the join, which takes the result's tracks from the
    // first piece, left the picture out: it is left out.
    {"LateSoundAloneFirst", "late.mp4", "video", "", R"([{"type":"remove","from":0.4,"to":2.5}])",
     LEFT_OUT("0.4")},
    {"LateSplit", "late.mp4", "split", R"("splitAt":[4,8])", "[]"},
    {"LateSound", "late.mp4", "audio", "", kKeepStart},
    // Recordings written live, whose header gives no length: measured by their packets.
    {"LiveWebmKeepOne", "live.webm", "video", "", kKeepOne},
    {"LiveWebmRemoveTwo", "live.webm", "video", "", kRemoveTwo},
    {"LiveWebmSplit", "live.webm", "split", R"("splitAt":[4,8])", "[]"},
    {"LiveMkvRemoveOne", "live.mkv", "video", "", kRemoveOne},
    {"LiveMkvMute", "live.mkv", "video", "",
     R"([{"type":"keep","from":1,"to":9},{"type":"mute","from":2,"to":3}])"},
    {"LiveMkvSound", "live.mkv", "audio", "", kKeepThree},
    // Downloads cut off at 60 % of their bytes (about 7 s of the 12 their header gives): planned
    // to where their data ends, and saved as planned.
    {"CutOffMkvKeepOne", "cutoff.mkv", "video", "", kKeepOne},
    {"CutOffMkvRemoveOne", "cutoff.mkv", "video", "", R"([{"type":"remove","from":1,"to":2}])"},
    {"CutOffWebmKeepOne", "cutoff.webm", "video", "", kKeepOne},
    {"CutOffWebmSound", "cutoff.webm", "audio", "", R"([{"type":"keep","from":2,"to":11}])"},
    // A point past where the data ends is no point of the split.
    {"CutOffMkvSplit", "cutoff.mkv", "split", R"("splitAt":[2,8])", "[]"},
    // The same downloads cut off at 30 % (about 3.5 s) and 85 % (about 10 s) of their bytes:
    // a keep, a removal, a mute and a split of each, reaching past their data where it ends
    // early.
    {"CutOff30MkvKeepOne", "cutoff-30.mkv", "video", "", R"([{"type":"keep","from":1,"to":8}])"},
    {"CutOff30MkvRemoveOne", "cutoff-30.mkv", "video", "",
     R"([{"type":"remove","from":1,"to":2}])"},
    {"CutOff30MkvMute", "cutoff-30.mkv", "video", "", R"([{"type":"mute","from":1,"to":2}])"},
    {"CutOff30MkvSplit", "cutoff-30.mkv", "split", R"("splitAt":[2,8])", "[]"},
    {"CutOff30WebmKeepOne", "cutoff-30.webm", "video", "", R"([{"type":"keep","from":1,"to":8}])"},
    {"CutOff30WebmRemoveOne", "cutoff-30.webm", "video", "",
     R"([{"type":"remove","from":1,"to":2}])"},
    {"CutOff30WebmMute", "cutoff-30.webm", "video", "", R"([{"type":"mute","from":1,"to":2}])",
     kSoundIntoMkv},
    {"CutOff30WebmSplit", "cutoff-30.webm", "split", R"("splitAt":[2,8])", "[]"},
    {"CutOff85MkvKeepOne", "cutoff-85.mkv", "video", "", R"([{"type":"keep","from":5.3,"to":12}])"},
    {"CutOff85MkvRemoveOne", "cutoff-85.mkv", "video", "", kRemoveOne},
    {"CutOff85MkvMute", "cutoff-85.mkv", "video", "", R"([{"type":"mute","from":2,"to":3}])"},
    {"CutOff85MkvSplit", "cutoff-85.mkv", "split", R"("splitAt":[4,8])", "[]"},
    {"CutOff85WebmKeepOne", "cutoff-85.webm", "video", "",
     R"([{"type":"keep","from":5.3,"to":12}])"},
    {"CutOff85WebmRemoveOne", "cutoff-85.webm", "video", "", kRemoveOne},
    {"CutOff85WebmMute", "cutoff-85.webm", "video", "", R"([{"type":"mute","from":2,"to":3}])",
     kSoundIntoMkv},
    {"CutOff85WebmSplit", "cutoff-85.webm", "split", R"("splitAt":[4,8])", "[]"},
    // A camera's MOV with a timecode track, turned: every save keeps the track and the turn.
    {"TimecodeKeepOne", "timecode.mov", "video", "", kKeepOne},
    {"TimecodeRemoveOne", "timecode.mov", "video", "", kRemoveOne},
    {"TimecodeKeepThree", "timecode.mov", "video", "", kKeepThree},
    {"TimecodeSplit", "timecode.mov", "split", R"("splitAt":[4,8])", "[]"},
    {"TimecodeMute", "timecode.mov", "video", "", R"([{"type":"mute","from":2,"to":3}])"},
    // DV in MOV and H.263 in 3GP, saved in their own file types.
    {"DvMovKeepOne", "dv.mov", "video", "", kKeepOne},
    {"DvMovRemoveTwo", "dv.mov", "video", "", kRemoveTwo},
    {"DvMovMute", "dv.mov", "video", "", R"([{"type":"mute","from":2,"to":3}])"},
    {"DvMovSplit", "dv.mov", "split", R"("splitAt":[4,8])", "[]"},
    // Raw DV is saved as raw DV.
    {"RawDvKeepOne", "tape.dv", "video", "", kKeepOne},
    {"RawDvRemoveTwo", "tape.dv", "video", "", kRemoveTwo},
    {"RawDvSplit", "tape.dv", "split", R"("splitAt":[4,8])", "[]"},
    // FLV, whose streams and their settings come with its first packets, not in a header.
    {"FlvKeepOne", "quick.flv", "video", "", kKeepOne},
    {"FlvRemoveTwo", "quick.flv", "video", "", kRemoveTwo},
    {"H263KeepOne", "h263.3gp", "video", "", kKeepOne},
    {"H263RemoveOne", "h263.3gp", "video", "", kRemoveOne},
    {"H263Mute", "h263.3gp", "video", "", R"([{"type":"mute","from":2,"to":3}])"},
    {"H263Split", "h263.3gp", "split", R"("splitAt":[4,8])", "[]"},
    // A broadcast capture across its clock's wrap.
    {"WrapKeepOne", "wrap.ts", "video", "", kKeepOne},
    {"WrapRemoveTwo", "wrap.ts", "video", "", kRemoveTwo},
    {"WrapSplit", "wrap.ts", "split", R"("splitAt":[4,8])", "[]"},
    // Chapters are kept by a mute of the whole file; a cut and a split say they leave them out.
    {"ChaptersMute", "chapters.mkv", "video", "", R"([{"type":"mute","from":2,"to":3}])"},
    {"ChaptersKeepOne", "chapters.mkv", "video", "", kKeepOne,
     "This file's chapters aren't kept when it is cut."},
    {"ChaptersSplit", "chapters.mkv", "split", R"("splitAt":[4,8])", "[]",
     "This file's chapters aren't kept in the parts."},
    // A broadcast of two programs keeps the first program's tracks alone.
    {"TwoProgramsKeepOne", "programs.ts", "video", "", kKeepOne, kOtherPrograms},
    {"TwoProgramsSplit", "programs.ts", "split", R"("splitAt":[4,8])", "[]", kOtherPrograms},
    {"TwoRadioProgramsSplit", "radio.ts", "split", R"("splitAt":[4,8])", "[]", kOtherPrograms},
    // A camera's AVCHD file keeps its 192-byte packets.
    {"AvchdKeepOne", "avchd.mts", "video", "", kKeepOne},
    {"AvchdRemoveTwo", "avchd.mts", "video", "", kRemoveTwo},
    {"AvchdSplit", "avchd.mts", "split", R"("splitAt":[4,8])", "[]"},
    // A capture that begins part-way through a group of pictures is kept from its first key
    // frame, and the pictures left out before it are said.
    {"MidGopKeepStart", "midgop.ts", "video", "", kKeepStart, kCutOffStart},
    {"MidGopRemoveOne", "midgop.ts", "video", "", kRemoveOne, kCutOffStart},
    // A stretch that starts before that first picture starts at it (the stream's first packet,
    // marked as a key frame, was taken for its start).
    {"MidGopKeepFromBefore", "midgop.ts", "video", "", R"([{"type":"keep","from":0.4,"to":5}])",
     kCutOffStart},
    {"MidGopMute", "midgop.ts", "video", "", R"([{"type":"mute","from":2,"to":3}])", kCutOffStart},
    {"MidGopSplit", "midgop.ts", "split", R"("splitAt":[4,8])", "[]", kCutOffStart},
    {"MidGopSound", "midgop.ts", "audio", "", kKeepStart},
};

#undef LEFT_OUT
#undef UNSTARTABLE
#undef LEFT_OUT_START

// Said where pictures before a split point are left out.
constexpr const char* kLeftOutPictures =
    "A few pictures just before the split points depend on the part after them, so they "
    "couldn't be kept without re-encoding and were left out.";

// The points of a split row's request.
std::vector<double> split_points(const Row& row) {
  std::vector<double> points;
  const auto more = json::parse("{" + std::string(row.more) + "}");
  if (!more) return points;
  if (const auto* at = more->find("splitAt")) {
    for (const auto& point : at->items())
      points.push_back(number_in(&point));
  }
  return points;
}

// What a save says beyond its plan, of the choices of its own request (the file type it asks
// for, the source's where it asks for none): its result says these after the plan's notes, and
// nothing else the plan did not say.
const std::string kSaveOnlyNotes[] = {"Rotation is stored in MP4 files, so the result is an MP4.",
                                      kSoundIntoMkv};

class ExactSaves : public testing::SaveFolderTest, public ::testing::WithParamInterface<Row> {};

class HardSourceSplits : public testing::SaveFolderTest {};

TEST_P(ExactSaves, MatchThePlan) {
  const Row& row = GetParam();
  const auto made = testing::exact_media(row.media);
  ASSERT_FALSE(made.empty()) << row.media;
  const auto source = media(made, row.media);
  testing::HeadlessDriver driver(home);
  const std::string kind = row.kind;
  const bool raw = source.extension() == ".h264" || source.extension() == ".hevc";
  const Measured whole = measure(source);
  const bool video = std::any_of(whole.tracks.begin(), whole.tracks.end(),
                                 [](const Track& t) { return t.kind == "video"; });
  std::vector<Expected> expected;
  std::string request =
      R"({"path":)" + text(source) + R"(,"kind":")" + kind + R"(","ops":)" + row.ops;
  if (*row.more != '\0') request += std::string(",") + row.more;
  request += "}";
  // The plan as the page asks for it: of a split, of the save's own request, its segments the
  // parts.
  std::vector<std::string> plan_notes;
  std::optional<Expected> planned_stretches;
  if (!raw) {
    const auto answer =
        kind == "split"
            ? driver.call(1, "edit_split_plan", R"({"request":)" + request + "}")
            : driver.call(1, "edit_plan",
                          R"({"path":)" + text(source) + R"(,"ops":)" + row.ops +
                              R"(,"soundOnly":)" + (kind == "audio" ? "true" : "false") + "}");
    const auto* plan = answer.find("ok");
    ASSERT_NE(plan, nullptr) << testing::answer_text(answer);
    for (const auto& note : plan->find("notes")->items())
      plan_notes.push_back(note.as_string());
    Expected e;
    for (const auto& s : plan->find("segments")->items())
      e.stretches.push_back({number_in(s.find("start")), number_in(s.find("end"))});
    EXPECT_NEAR(e.length(), number_in(plan->find("outputDuration")), 1e-9);
    planned_stretches = e;
  }
  bool left_out = false;  // pictures before a split point that neither part can keep
  if (kind == "split") {
    // Parts meet at the key frames after the points (at the points themselves for sound). The
    // first begins at the first key frame where the video begins with other pictures.
    // A point whose key frame starts the part before, or after which no key frame starts a
    // part (the data may end before it), makes no part.
    double from = video ? opening_key_frame(source, whole.start) : 0;
    for (double point : split_points(row)) {
      Boundary at{point, point};
      if (video) {
        const auto b = boundary(source, whole.start, point);
        if (!b || b->start <= from + 0.0005 || b->start >= whole.duration - 0.0005) continue;
        at = *b;
      }
      left_out = left_out || at.end < at.start - 0.0005;
      expected.push_back({{{from, at.end}}});
      from = at.start;
    }
    expected.push_back({{{from, whole.duration}}});
  } else if (raw) {
    expected.push_back({{{0, 12}}, true});
  } else {
    expected.push_back(*planned_stretches);
  }
  const auto save = run_save(driver, 2, request, raw ? -1 : 0);
  ASSERT_EQ(save.state(), "done") << save.answer << save.error();
  const auto outputs = save.list("outputs");
  ASSERT_EQ(outputs.size(), expected.size());
  if (kind == "split") {
    EXPECT_EQ(planned_stretches->stretches.size(), outputs.size()) << "the planned parts";
  }
  if (*row.note != '\0') {
    const auto notes = save.list("notes");
    EXPECT_EQ(std::count(notes.begin(), notes.end(), std::string(row.note)), 1) << row.note;
  }
  // Nothing of the stretches kept is left out where the row does not say so.
  if (!std::string_view(row.note).starts_with(kLeftOut)) {
    for (const auto& note : save.list("notes"))
      EXPECT_FALSE(note.starts_with(kLeftOut)) << note;
  }
  // The result says again what the plan said.
  for (const auto& note : plan_notes) {
    const auto notes = save.list("notes");
    EXPECT_EQ(std::count(notes.begin(), notes.end(), note), 1) << note;
  }
  // And of what it leaves out nothing the plan did not say: beyond it, a save says only what
  // its own request chose.
  std::vector<std::string> said = plan_notes;
  if (std::count(std::begin(kSaveOnlyNotes), std::end(kSaveOnlyNotes), row.note) > 0) {
    said.push_back(row.note);
  }
  EXPECT_EQ(save.list("notes"), said);
  const Source original = source_of(source, whole, video);
  if (kind != "split") {
    // The plan holds no more than the source's data (a file cut off says more than it holds):
    // within a few frames, which the measure of an AVI's untimed pictures may be off by.
    EXPECT_NEAR(original.reach(expected.front()), expected.front().length(), 5 * kFrame)
        << "the plan reaches past the source's data";
  }
  double parts = 0;
  double planned = 0;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const Measured m = measure(outputs[i]);
    if (video) {
      EXPECT_EQ(rotation_of(outputs[i]), rotation_of(source)) << "the picture's turn";
      EXPECT_EQ(data_tracks(m), data_tracks(whole)) << "timecode tracks";
      // No picture is cut short where stretches meet.
      if (kind != "audio") {
        EXPECT_EQ(frame_rate_of(outputs[i]), frame_rate_of(source)) << "the frame rate";
      }
    }
    if (kind != "audio") {
      EXPECT_LE(
          static_cast<std::size_t>(std::count_if(m.tracks.begin(), m.tracks.end(),
                                                 [](const Track& t) { return t.kind == "audio"; })),
          kept_sound_tracks(source, whole))
          << "sound tracks";
    }
    check_result(outputs[i], m, original, expected[i]);
    // A result keeps the source's chapters unless the save says it leaves them out.
    if (const std::size_t chapters = chapters_of(source); chapters > 0) {
      const auto notes = save.list("notes");
      const bool said = std::any_of(notes.begin(), notes.end(), [](const std::string& n) {
        return n.find("chapters aren't kept") != std::string::npos;
      });
      EXPECT_EQ(chapters_of(outputs[i]), said ? 0 : chapters) << "chapters";
    }
    if (source.extension() == ".dv" && kind != "audio") {
      EXPECT_EQ(fs::path(outputs[i]).extension(), ".dv") << "the file type";
    }
    if (transport_stream(source) && kind != "audio" && video) {
      EXPECT_EQ(fs::path(outputs[i]).extension(), source.extension()) << "the file type";
      EXPECT_EQ(transport_packet_size(outputs[i]), transport_packet_size(source))
          << "the packets' size";
    }
    parts += m.duration;
    planned += original.reach(expected[i]);
  }
  if (kind == "split") {
    EXPECT_NEAR(parts, planned, kFrame) << "the parts' sum";
    // Pictures left out are said.
    const auto notes = save.list("notes");
    EXPECT_EQ(std::count(notes.begin(), notes.end(), kLeftOutPictures), left_out ? 1 : 0);
  }
  EXPECT_EQ(driver.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, ExactSaves, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.name);
                         });

// A split of intra refresh at 2.5, 5.1 and 6.3 s: a part starts at an IDR picture, not at the
// key frames between, which only start a refresh that a decoder shows once it is whole (the
// parts held back 18 of their pictures); the points meet at 6 s, none starts a part after
// 6.3 s, and the notes say that the key frames are the cause, not the points' closeness.
TEST_F(HardSourceSplits, IntraRefreshStartsEachPartAtAnIdrPicture) {
  const auto made = testing::exact_media("refresh.mp4");
  ASSERT_FALSE(made.empty());
  const auto source = media(made, "refresh.mp4");
  const Measured whole = measure(source);
  testing::HeadlessDriver driver(home);
  const std::string request =
      R"({"path":)" + text(source) + R"(,"kind":"split","splitAt":[2.5,5.1,6.3]})";
  const std::vector<std::string> notes{
      "Some split points have no key frame between them where a part can start, so there are "
      "fewer parts.",
      "This video has no key frame after 6.3 s where a part can start, so there are fewer "
      "parts."};
  // The page's plan says it before the save.
  const auto answer = driver.call(1, "edit_split_plan", R"({"request":)" + request + "}");
  const auto* plan = answer.find("ok");
  ASSERT_NE(plan, nullptr) << testing::answer_text(answer);
  std::vector<std::string> planned;
  for (const auto& note : plan->find("notes")->items())
    planned.push_back(note.as_string());
  EXPECT_EQ(planned, notes);
  EXPECT_EQ(plan->find("segments")->items().size(), 2u);
  const auto save = run_save(driver, 2, request);
  ASSERT_EQ(save.state(), "done") << save.answer << save.error();
  const auto outputs = save.list("outputs");
  ASSERT_EQ(outputs.size(), 2u);
  EXPECT_EQ(save.list("notes"), notes);
  const Source original = source_of(source, whole, true);
  check_result(outputs[0], measure(outputs[0]), original, Expected{{{0, 6}}});
  check_result(outputs[1], measure(outputs[1]), original, Expected{{{6, whole.duration}}});
  EXPECT_EQ(driver.close(), 0);
}

// Joins of files stored otherwise (another container, time base, start or frame rate): the
// result holds each file whole, one after the other, every picture once and in order, each
// stream as long as the files together.
struct JoinRow {
  const char* name;
  const char* first;   // exact_media's name, else exact_join_media's
  const char* second;  // the same
  const char* note = "";
};

std::ostream& operator<<(std::ostream& out, const JoinRow& row) {
  return out << row.name;
}

const JoinRow kJoinRows[] = {
    {"Mp4ThenMatroska", "bframes.mp4", "other.mkv"},
    {"MatroskaThenMp4", "other.mkv", "bframes.mp4"},
    {"Mp4ThenTransportStreamStartingLater", "bframes.mp4", "other.ts"},
    {"ThirtyThenTwentyFiveFps", "30fps.mp4", "bframes.mp4"},
    {"TenBitHevcMp4ThenMatroska", "hevc10.mp4", "hevc10-other.mkv"},
    // The pictures and sound that the first file's edit list hides stay hidden.
    {"EditListThenMp4", "editlist.mp4", "other.mp4"},
    // Subtitles are left out with a note, whichever file holds them.
    {"Mp4ThenSubtitled", "bframes.mp4", "movtext.mp4",
     "Subtitle tracks aren't joined (only video and sound)."},
    // Chapters are left out with a note.
    {"ChaptersThenMp4", "chapters.mkv", "other.mp4",
     "Chapters aren't kept when videos are joined."},
    // Cameras' MOVs with a timecode track, the later one with B-frames.
    {"TimecodeThenTimecode", "timecode.mov", "timecode-other.mov"},
    // Recordings written live, the first with a header that gives less than its packets hold.
    {"LiveWebmThenLiveWebm", "live.webm", "live-other.webm"},
};

class ExactJoins : public testing::SaveFolderTest, public ::testing::WithParamInterface<JoinRow> {};

TEST_P(ExactJoins, HoldEachFileWhole) {
  const JoinRow& row = GetParam();
  std::vector<fs::path> files;
  for (const char* name : {row.first, row.second}) {
    auto made = testing::exact_media(name);
    if (made.empty()) made = testing::exact_join_media(name);
    ASSERT_FALSE(made.empty()) << name;
    files.push_back(media(made, std::string(files.empty() ? "a-" : "b-") + name));
  }
  // The files' pictures and beeps one after the other, as the result should show them.
  Pictures source;
  std::vector<double> heard;
  double length = 0;
  for (const auto& file : files) {
    const Measured m = measure(file);
    for (const auto& [t, hash] : pictures(file, m.start))
      source.emplace_back(length + t, hash);
    const auto sound = std::find_if(m.tracks.begin(), m.tracks.end(),
                                    [](const Track& t) { return t.kind == "audio"; });
    if (sound != m.tracks.end()) {
      for (const double b : beeps(file, sound->first() - m.start))
        heard.push_back(length + b);
    }
    length += length_of(m);
  }
  testing::HeadlessDriver driver(home);
  const auto check = driver.call(1, "edit_join_check",
                                 R"({"paths":[)" + text(files[0]) + "," + text(files[1]) + "]}");
  EXPECT_EQ(testing::answer_text(check), "ok: null");
  const auto save = run_save(
      driver, 2,
      R"({"path":)" + text(files[0]) + R"(,"kind":"join","join":[)" + text(files[1]) + "]}");
  ASSERT_EQ(save.state(), "done") << save.answer << save.error();
  const auto outputs = save.list("outputs");
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(save.list("notes"),
            *row.note == '\0' ? std::vector<std::string>{} : std::vector<std::string>{row.note});
  const Source joined{files[0], source, {}, 0, heard};
  check_result(outputs[0], measure(outputs[0]), joined, Expected{{{0, length}}});
  EXPECT_EQ(driver.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, ExactJoins, ::testing::ValuesIn(kJoinRows),
                         [](const ::testing::TestParamInfo<JoinRow>& info) {
                           return std::string(info.param.name);
                         });

class SaidJoins : public testing::SaveFolderTest {};

// AVIs with MP3 sound: each file's sound ends a packet or two past its picture, so the joined
// sound drifts from the picture at each join (by 48 ms here), which the result says.
TEST_F(SaidJoins, AvisWithMp3SoundSayTheSoundMayDrift) {
  const auto made = testing::exact_media("mpeg4.avi");
  ASSERT_FALSE(made.empty());
  const auto a = media(made, "a.avi");
  const auto b = media(made, "b.avi");
  testing::HeadlessDriver driver(home);
  const auto save =
      run_save(driver, 1, R"({"path":)" + text(a) + R"(,"kind":"join","join":[)" + text(b) + "]}");
  ASSERT_EQ(save.state(), "done") << save.answer << save.error();
  EXPECT_EQ(save.list("notes"),
            std::vector<std::string>{
                "MP3 sound in AVI files is joined in whole packets, so at each join the sound may "
                "drift up to about 70 ms from the picture."});
  // Both files' pictures are there.
  EXPECT_EQ(pictures(save.list("outputs").at(0), 0).size(), 2 * pictures(a, 0).size());
  EXPECT_EQ(driver.close(), 0);
}

class RefusedJoins : public testing::SaveFolderTest {
 protected:
  // The page's check of `a` and `b` answers `reason`, and so does a save of them; nothing is
  // written.
  void expect_refused(const fs::path& a, const fs::path& b, const std::string& reason) {
    testing::HeadlessDriver driver(home);
    EXPECT_EQ(testing::answer_text(driver.call(1, "edit_join_check",
                                               R"({"paths":[)" + text(a) + "," + text(b) + "]}")),
              "ok: " + json::to_string_literal(reason));
    const auto save = run_save(
        driver, 2, R"({"path":)" + text(a) + R"(,"kind":"join","join":[)" + text(b) + "]}");
    EXPECT_EQ(save.answer, "err: These videos can't be joined without re-encoding: " + reason);
    EXPECT_EQ(testing::names_in(folder),
              (std::vector<std::string>{a.filename().string(), b.filename().string()}));
    EXPECT_EQ(driver.close(), 0);
  }
};

// A later file's HEVC encoded with other settings would be decoded with the first file's (half
// of its pictures did not decode).
TEST_F(RefusedJoins, VideoEncodedWithOtherSettings) {
  const auto first = testing::exact_join_media("hevc10.mp4");
  const auto second = testing::exact_join_media("hevc10-fast.mkv");
  ASSERT_FALSE(first.empty() || second.empty());
  expect_refused(media(first, "a.mp4"), media(second, "b.mkv"),
                 "b.mkv's video was encoded with other settings than a.mp4's.");
}

// Sets that a join refuses in words before any tool runs: files turned differently, which
// would be shown under the first file's turn (the other sideways), in either order; and AVIs
// with B-frames stored differently (at other frame rates), which can't be saved as MP4 first
// as other files stored differently are told to be.
TEST_F(RefusedJoins, SetsThatCantBeJoinedAreSaidSo) {
  struct Case {
    const char* first;  // exact_media's names
    const char* second;
    const char* reason;
  };
  const Case cases[] = {
      {"movtext.mp4", "turned.mp4",
       "a.mp4's video is not turned and b.mp4's is turned by 90 degrees: videos that are turned "
       "differently can't be joined into one."},
      {"turned.mp4", "movtext.mp4",
       "a.mp4's video is turned by 90 degrees and b.mp4's is not turned: videos that are turned "
       "differently can't be joined into one."},
      {"bframes.avi", "bframes30.avi",
       "b.avi and a.avi are stored differently (file type or timing), and AVI video with "
       "B-frames can't be saved as another file type, so they can't be joined."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " + " + c.second);
    const auto first = testing::exact_media(c.first);
    const auto second = testing::exact_media(c.second);
    ASSERT_FALSE(first.empty() || second.empty());
    const std::string ext = fs::path(c.first).extension().string();
    const auto a = media(first, "a" + ext);
    const auto b = media(second, "b" + ext);
    expect_refused(a, b, c.reason);
    fs::remove(a);
    fs::remove(b);
  }
}

// A later file whose edit list hides pictures at its start would show them in a join (and put
// its every picture behind its sound). First, into an MP4, it joins exactly (above); into
// Matroska, which can't hide them, the save refuses it too (the page's check knows no format).
TEST_F(RefusedJoins, LaterFileWhoseEditListHidesPictures) {
  const auto first = testing::exact_join_media("other.mp4");
  const auto second = testing::exact_media("editlist.mp4");
  ASSERT_FALSE(first.empty() || second.empty());
  const auto a = media(first, "a.mp4");
  const auto b = media(second, "b.mp4");
  const std::string reason =
      "b.mp4 hides pictures at its start, which a join can keep hidden only when it comes first "
      "and the result is an MP4.";
  expect_refused(a, b, reason);
  testing::HeadlessDriver driver(home);
  EXPECT_EQ(run_save(driver, 1,
                     R"({"path":)" + text(b) + R"(,"kind":"join","format":"mkv","join":[)" +
                         text(a) + "]}")
                .answer,
            "err: These videos can't be joined without re-encoding: " + reason);
  EXPECT_EQ(testing::names_in(folder), (std::vector<std::string>{"a.mp4", "b.mp4"}));
  EXPECT_EQ(driver.close(), 0);
}

// The page's check of more files than a join takes answers the save's refusal before it
// probes them (these paths do not exist: a probe would answer that).
TEST_F(RefusedJoins, MoreFilesThanAJoinTakesBeforeTheyAreProbed) {
  std::string paths;
  for (int i = 0; i < 101; ++i)
    paths += (i > 0 ? "," : "") + text(folder / ("missing-" + std::to_string(i) + ".mp4"));
  testing::HeadlessDriver driver(home);
  EXPECT_EQ(testing::answer_text(driver.call(1, "edit_join_check", R"({"paths":[)" + paths + "]}")),
            "ok: " + json::to_string_literal("Up to 100 videos can be joined at once."));
  EXPECT_EQ(driver.close(), 0);
}

class CheckedResults : public testing::SaveFolderTest {};

// A result whose tool left out one packet in the middle of a kept track (the tool copied, then
// its result copied again without the packet: forced here) fails the save in words and leaves
// nothing, whether the track is the picture or the sound and the result one stretch, pieces
// joined or a join of files (a packet of the first or of the second); the same copy without a
// packet left out is saved. Such results were "done": only their first packets, last second and
// first picture were compared with the plan, and a join's only with the files' lengths. So does
// a piece of a save of several stretches that lost a packet: a picture, or the sound that a
// mute encodes anew in the join (whose result was then "done" with a hole in its sound: only
// the pieces' first packets and last seconds were read), and a split whose last part lost a
// packet, whose parts are checked side by side.
TEST_F(CheckedResults, APacketLeftOutOfAKeptTrackFailsTheSave) {
  const auto made = testing::damage_source();
  ASSERT_FALSE(made.empty());
  const auto source = media(made, "clip.mp4");
  const auto other = media(made, "more.mp4");
  // The tool's output of the name its file names copied again, without the packet it names
  // (a run may write several outputs, the split's parts): the output's name ("result",
  // "piece-1", "part-2"), the track ("v" or "a") and the packet's number in it (none: no packet
  // left out).
  const auto program = testing::program_with_tools(
      home / "program",
      "#!/bin/sh\n"
      "real='" +
          testing::real_tool("ffmpeg") +
          "'\n"
          "\"$real\" \"$@\" || exit $?\n"
          "read -r name track packet < \"$0.drop\"\n"
          "last=; before=\n"
          "for arg in \"$@\"; do\n"
          "  case \"$arg\" in */\"$name\".*) [ \"$before\" = -i ] || last=\"$arg\" ;; esac\n"
          "  before=\"$arg\"\n"
          "done\n"
          "[ -n \"$last\" ] || exit 0\n"
          "last=\"${last#file:}\"\n"
          "copy=\"${last%.*}.copy.${last##*.}\"\n"
          "if [ -n \"$track\" ]; then set -- -bsf:$track \"noise=drop=eq(n\\,$packet)\"; else set "
          "--; "
          "fi\n"
          "\"$real\" -v error -i \"$last\" -map 0 -c copy \"$@\" \"$copy\" && mv \"$copy\" "
          "\"$last\"\n",
      "");
  const auto left_out = home / "program" / "cut-tool" / "ffmpeg.drop";
  testing::HeadlessOptions options;
  options.program = program.string();
  testing::HeadlessDriver driver(home, {}, options);
  struct Case {
    const char* name;
    std::string request;  // the request's members after the path
    const char* packet;   // the output, track and packet left out
  };
  const std::string join = R"("kind":"join","join":[)" + text(other) + "]";
  const Case cases[] = {
      {"one stretch", R"("kind":"video","ops":[{"type":"keep","from":1,"to":7}])", "result v 60"},
      {"pieces", R"("kind":"video","ops":[{"type":"remove","from":2,"to":3}])", "result v 60"},
      {"the sound of a stretch", R"("kind":"video","ops":[{"type":"keep","from":1,"to":7}])",
       "result a 60"},
      {"the sound alone", R"("kind":"audio","ops":[{"type":"remove","from":2,"to":3}])",
       "result a 60"},
      {"a join's first file", join, "result v 60"},
      {"a join's second file", join, "result v 260"},
      {"a join's sound", join, "result a 500"},
      {"a picture of a piece", R"("kind":"video","ops":[{"type":"remove","from":1,"to":3}])",
       "piece-1 v 40"},
      {"the sound of a piece that a mute encodes anew",
       R"("kind":"video","ops":[{"type":"remove","from":4.5,"to":6},)"
       R"({"type":"mute","from":1,"to":2}])",
       "piece-0 a 100"},
      {"a picture of a split's later part", R"("kind":"split","splitAt":[4])", "part-1 v 30"},
      {"the sound of a split's later part", R"("kind":"split","splitAt":[2,4])", "part-2 a 50"},
  };
  int id = 1;
  for (const auto& c : cases) {
    for (const bool drop : {false, true}) {
      testing::write_file(left_out, drop ? c.packet : "result");
      const auto save =
          run_save(driver, id++, R"({"path":)" + text(source) + "," + c.request + "}");
      if (!drop) {
        ASSERT_EQ(save.state(), "done") << c.name << ": " << save.answer << save.error();
        for (const auto& output : save.list("outputs"))
          fs::remove(output);
        continue;
      }
      EXPECT_EQ(save.state(), "failed") << c.name << ": " << save.answer;
      EXPECT_EQ(save.error(), "This file couldn't be read for editing (it may be damaged).")
          << c.name;
      EXPECT_EQ(testing::names_in(folder), (std::vector<std::string>{"clip.mp4", "more.mp4"}))
          << c.name;
    }
  }
  EXPECT_EQ(driver.close(), 0);
}

class UnusableSources : public testing::SaveFolderTest {};

// A cut of AVI video with B-frames is held to its stretch by counting its packets, which only
// an AVI file times by their places: a cut of it into another file type is refused, where the
// tool could not time its pictures.
// A copy of a source with a few bytes changed, named `name`.
struct Damage {
  std::string name;
  std::function<bool(std::string&)> apply;  // false where the file lacks what it changes
  bool sound_saves = true;                  // whether its sound alone can still be saved
};

// Writes each damaged copy of `source` into `folder`: their names in order, none where one
// could not be made.
std::vector<std::string> write_damaged(const fs::path& folder, const std::string& source,
                                       const std::vector<Damage>& damages) {
  fs::create_directories(folder);
  std::vector<std::string> names;
  for (const auto& d : damages) {
    std::string bytes = source;
    if (!d.apply(bytes)) return {};
    testing::write_file(folder / d.name, bytes);
    names.push_back(d.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The notes of the plan of `ops` (a video save's) of the file at `path` (JSON text); none where
// the plan is refused.
std::vector<std::string> plan_notes_of(testing::HeadlessDriver& driver, int id,
                                       const std::string& path, const std::string& ops) {
  const auto answer = driver.call(
      id, "edit_plan", R"({"path":)" + path + R"(,"ops":)" + ops + R"(,"soundOnly":false})");
  std::vector<std::string> notes;
  if (const auto* plan = answer.find("ok")) {
    for (const auto& n : plan->find("notes")->items())
      notes.push_back(n.as_string());
  }
  return notes;
}

TEST_F(UnusableSources, AviVideoWithBFramesIsCutOnlyIntoAvi) {
  const auto made = testing::exact_media("bframes.avi");
  ASSERT_FALSE(made.empty());
  const auto source = media(made, "b.avi");
  testing::HeadlessDriver driver(home);
  const auto save = run_save(
      driver, 1,
      R"({"path":)" + text(source) + R"(,"kind":"video","format":"mkv","ops":)" + kKeepStart + "}");
  EXPECT_EQ(save.state(), "failed") << save.answer;
  EXPECT_EQ(save.error(),
            "This video's pictures have no times of their own (an AVI file with B-frames), so a "
            "cut of it can only be saved as AVI.");
  EXPECT_EQ(testing::names_in(folder), std::vector<std::string>{"b.avi"});
  EXPECT_EQ(driver.close(), 0);
}

// Video saves of an MP4 whose video index is damaged fail with the damaged-file text and
// write nothing: its sample sizes and chunks claim 150 one-byte samples in one chunk, its
// time-to-sample table is emptied or its chunk-offset table lists no chunk (no packet of its
// picture can be read at all), or one word of the picture's decoder settings is damaged (every
// packet is read, none decodes). The tool read no picture (it found no pixel format) and wrote
// a result of sound alone, ending well, which was saved as done (a whole-file save and a mute
// of the emptied table did so still). The sound, which is whole, still saves where the tool can
// seek in the file.
TEST_F(UnusableSources, AVideoWhoseIndexIsDamagedIsNotSavedWithoutItsPicture) {
  const auto sound_and_picture = testing::damage_source();
  ASSERT_FALSE(sound_and_picture.empty());
  const std::string source = testing::read_file(sound_and_picture);
  // The video track comes first.
  const auto& within = testing::kFirstTrackTables;
  const std::vector<Damage> damages = {
      {"sizes.mp4",
       [&](std::string& bytes) {
         const auto sizes = testing::mp4_box(bytes, 0, bytes.size(), "stsz", within);
         const auto chunks = testing::mp4_box(bytes, 0, bytes.size(), "stsc", within);
         if (!sizes || !chunks) return false;
         testing::put_u32(bytes, *sizes + 12, 1);     // every sample one byte
         testing::put_u32(bytes, *sizes + 16, 150);   // 150 of them
         testing::put_u32(bytes, *chunks + 12, 1);    // one run of chunks
         testing::put_u32(bytes, *chunks + 16, 1);    // from the first chunk
         testing::put_u32(bytes, *chunks + 20, 150);  // 150 samples a chunk
         return true;
       }},
      {"times.mp4",
       [&](std::string& bytes) {
         const auto times = testing::mp4_box(bytes, 0, bytes.size(), "stts", within);
         if (!times) return false;
         testing::put_u32(bytes, *times, 0);  // the box's size: one word
         return true;
       },
       false},
      {"chunks.mp4",
       [&](std::string& bytes) {
         const auto offsets = testing::mp4_box(bytes, 0, bytes.size(), "stco", within);
         if (!offsets) return false;
         testing::put_u32(bytes, *offsets + 12, 0);  // the word after its head: no chunk
         return true;
       },
       false},
      {"parameters.mp4",
       [&](std::string& bytes) {
         // The word after the version of the picture's decoder settings (profile, level and
         // the length of the packets' size fields): every packet's size field is then read
         // as one byte, so that no picture decodes, though every packet can be read.
         const auto entries = testing::mp4_box(bytes, 0, bytes.size(), "stsd", within);
         if (!entries) return false;
         const auto settings = bytes.find("avcC", *entries);
         if (settings == std::string::npos) return false;
         testing::put_u32(bytes, settings + 5, 0);
         return true;
       }},
  };
  const auto names = write_damaged(folder, source, damages);
  ASSERT_EQ(names.size(), damages.size());
  testing::HeadlessDriver driver(home);
  const std::string damaged_text = "This file couldn't be read for editing (it may be damaged).";
  int id = 1;
  for (const auto& d : damages) {
    const std::string path = text(folder / d.name);
    for (const std::string more :
         {R"("kind":"video","ops":[])", R"("kind":"video","ops":[{"type":"keep","from":3,"to":7}])",
          R"("kind":"video","ops":[{"type":"remove","from":1,"to":2}])",
          R"("kind":"video","ops":[{"type":"mute","from":1,"to":2}])",
          R"("kind":"split","splitAt":[4])"}) {
      // Refused as it is asked for, or failed once its tool ran.
      const auto save = run_save(driver, id++, R"({"path":)" + path + "," + more + "}");
      const std::string said = save.state() == "failed" ? save.error() : save.answer;
      EXPECT_TRUE(said == damaged_text || said == "err: " + damaged_text)
          << d.name << " " << more << ": " << save.state() << " " << said;
    }
    EXPECT_EQ(testing::names_in(folder), names) << d.name;
    const auto sound = run_save(
        driver, id++,
        R"({"path":)" + path + R"(,"kind":"audio","ops":[{"type":"remove","from":1,"to":2}]})");
    if (!d.sound_saves) {
      // The tool can't seek in such a file at all: its result, which holds nothing, is not
      // saved.
      EXPECT_EQ(sound.error(), damaged_text) << d.name << ": " << sound.answer;
      continue;
    }
    ASSERT_EQ(sound.state(), "done") << d.name << ": " << sound.answer << sound.error();
    const auto output = sound.list("outputs").at(0);
    EXPECT_NEAR(testing::duration_of(output), 7, 0.1) << d.name;
    fs::remove(output);
  }
  EXPECT_EQ(driver.close(), 0);
}

// An MP4 whose index points pictures at no bytes (sample sizes zeroed, pictures 100-149: 4 to
// 6 s) or at bytes that are not theirs (chunk offsets zeroed in the middle of the index): the
// plan says how many pictures of the kept parts the source can't give whole, before any tool
// runs, and a save that ends says the same; a stretch clear of the damage says nothing. The
// saves were "done" with no word (a keep held 289 packets of which 168 decode).
TEST_F(UnusableSources, PicturesTheSourceCantGiveAreSaidInThePlan) {
  const auto made = testing::damage_source();
  ASSERT_FALSE(made.empty());
  const auto& within = testing::kFirstTrackTables;
  const std::vector<Damage> damages = {
      {"sizes.mp4", [](std::string& bytes) { return testing::zero_sample_sizes(bytes, 100, 150); }},
      {"offsets.mp4",
       [&](std::string& bytes) {
         const auto offsets = testing::mp4_box(bytes, 0, bytes.size(), "stco", within);
         if (!offsets) return false;
         for (std::size_t i = 90; i < 110; ++i)
           testing::put_u32(bytes, *offsets + 16 + 4 * i, 0);
         return true;
       }},
  };
  ASSERT_EQ(write_damaged(folder, testing::read_file(made), damages).size(), damages.size());
  testing::HeadlessDriver driver(home);
  const std::string damaged_text = "This file couldn't be read for editing (it may be damaged).";
  int id = 1;
  for (const auto& d : damages) {
    const std::string path = text(folder / d.name);
    const auto notes_of = [&](const std::string& ops) {
      return plan_notes_of(driver, id++, path, ops);
    };
    EXPECT_EQ(notes_of(R"([{"type":"keep","from":0,"to":2}])"), std::vector<std::string>{})
        << d.name;
    // From the key frame at 0, which the plan would otherwise say it moved the start to.
    const std::string ops = R"([{"type":"keep","from":0,"to":7}])";
    const auto planned = notes_of(ops);
    ASSERT_EQ(planned.size(), 1u) << d.name;
    if (d.name == "sizes.mp4") {
      EXPECT_EQ(planned[0], "50 pictures of the kept video are damaged in the source.");
    }
    EXPECT_TRUE(planned[0].ends_with(" pictures of the kept video are damaged in the source."))
        << planned[0];
    const auto save =
        run_save(driver, id++, R"({"path":)" + path + R"(,"kind":"video","ops":)" + ops + "}");
    // A save that ends says what its plan said; one whose result can't be what it planned
    // fails in words.
    if (save.state() == "done") {
      EXPECT_EQ(save.list("notes"), planned) << d.name;
    } else {
      EXPECT_EQ(save.error(), damaged_text) << d.name << ": " << save.answer;
    }
  }
  EXPECT_EQ(driver.close(), 0);
}

// MPEG-TS and Matroska sources whose data is damaged, which index no packet: MPEG-TS packets of
// the picture lost (their continuity count skips, so the pictures they belonged to are broken),
// a quarter of an MPEG-TS file's bytes gone, and 64 KiB of a Matroska file zeroed (its reader
// finds its way to the next packet over a hole of seconds). The plan says what the kept part
// can't have whole, before any tool runs, and a save that ends says the same; a stretch clear of
// the damage says nothing. Their saves were "done" with no word.
TEST_F(UnusableSources, DamageInStreamsWithoutAnIndexIsSaidInThePlan) {
  const std::string made = "-f lavfi -i testsrc2=size=320x240:rate=25:duration=8 " +
                           testing::lavfi_tone(8) + testing::h264(50) + "-c:a aac";
  const auto ts = testing::shared_media("exact-damage-source.ts", made);
  const auto mkv = testing::shared_media("exact-damage-source.mkv", made);
  ASSERT_FALSE(ts.empty() || mkv.empty());
  constexpr std::size_t kPacket = 188;
  const auto pid_of = [](const std::string& bytes, std::size_t at) {
    return (static_cast<unsigned char>(bytes[at + 1]) & 0x1f) << 8 |
           static_cast<unsigned char>(bytes[at + 2]);
  };
  // The packet identifier that most of an MPEG-TS file's packets carry: its picture's.
  const auto picture_pid = [&](const std::string& bytes) {
    std::map<int, std::size_t> counts;
    for (std::size_t at = 0; at + kPacket <= bytes.size(); at += kPacket)
      ++counts[pid_of(bytes, at)];
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
  };
  const std::string damaged_pictures = " pictures of the kept video are damaged in the source.";
  const std::string missing = "The source's data is missing from ";
  struct Source {
    fs::path made;
    Damage damage;
    std::string said;  // how one of the plan's notes begins or ends
  };
  const Source sources[] = {
      // Every seventh packet of the picture lost from 40 to 60 % of the file.
      {ts,
       {"lost.ts",
        [&](std::string& bytes) {
          const int pid = picture_pid(bytes);
          const std::size_t packets = bytes.size() / kPacket;
          std::string kept;
          for (std::size_t n = 0; n < packets; ++n) {
            const bool lost = n > packets * 4 / 10 && n < packets * 6 / 10 && n % 7 == 0 &&
                              pid_of(bytes, n * kPacket) == pid;
            if (!lost) kept += bytes.substr(n * kPacket, kPacket);
          }
          bytes = kept;
          return true;
        }},
       damaged_pictures},
      {ts,
       {"missing.ts",
        [&](std::string& bytes) {
          const std::size_t packets = bytes.size() / kPacket;
          bytes.erase(packets * 4 / 10 * kPacket, packets / 4 * kPacket);
          return true;
        }},
       missing},
      {mkv,
       {"zeroed.mkv",
        [&](std::string& bytes) {
          if (bytes.size() < 4 * 65536) return false;
          bytes.replace(bytes.size() * 45 / 100, 65536, std::string(65536, '\0'));
          return true;
        }},
       missing},
  };
  testing::HeadlessDriver driver(home);
  const std::string damaged_text = "This file couldn't be read for editing (it may be damaged).";
  int id = 1;
  for (const auto& source : sources) {
    const std::string& name = source.damage.name;
    ASSERT_EQ(write_damaged(folder, testing::read_file(source.made), {source.damage}).size(), 1u);
    const std::string path = text(folder / name);
    EXPECT_EQ(plan_notes_of(driver, id++, path, R"([{"type":"keep","from":0,"to":2}])"),
              std::vector<std::string>{})
        << name;
    // From the key frame at 0, which the plan would otherwise say it moved the start to.
    const std::string ops = R"([{"type":"keep","from":0,"to":7}])";
    const auto planned = plan_notes_of(driver, id++, path, ops);
    const auto said = std::find_if(planned.begin(), planned.end(), [&](const std::string& n) {
      return n.starts_with(source.said) || n.ends_with(source.said);
    });
    ASSERT_NE(said, planned.end()) << name << ": " << ::testing::PrintToString(planned);
    if (source.said == missing) {
      // The hole lies where the bytes were taken, in the middle of the file, and lasts seconds.
      int from_minutes = 0, to_minutes = 0;
      double from = 0, to = 0;
      ASSERT_EQ(std::sscanf(said->c_str() + missing.size(), "%d:%lf to %d:%lf", &from_minutes,
                            &from, &to_minutes, &to),
                4)
          << *said;
      EXPECT_EQ(from_minutes + to_minutes, 0) << *said;
      EXPECT_GT(from, 2) << *said;
      EXPECT_LT(to, 7) << *said;
      EXPECT_GT(to - from, 1) << *said;
    }
    const auto save =
        run_save(driver, id++, R"({"path":)" + path + R"(,"kind":"video","ops":)" + ops + "}");
    if (save.state() == "done") {
      EXPECT_EQ(save.list("notes"), planned) << name;
      for (const auto& output : save.list("outputs"))
        fs::remove(output);
    } else {
      EXPECT_EQ(save.error(), damaged_text) << name << ": " << save.answer;
    }
  }
  EXPECT_EQ(driver.close(), 0);
}

// HEVC whose index is damaged: its key-frame table names pictures that are no key frames,
// its chunk offsets are zeroed (no picture decodes), or it has no key-frame table (every
// picture counts as one). The saves copied pictures that are not the source's and ended
// "done"; the check of the result against the plan fails them and leaves nothing.
TEST_F(UnusableSources, HevcWhoseIndexIsDamagedIsNotSaved) {
  const auto made = testing::shared_media(
      "exact-damage-hevc.mp4", testing::exact_picture() + testing::lavfi_tone(12) +
                                   "-c:v libx265 -x265-params log-level=error -pix_fmt yuv420p "
                                   "-g 25 -tag:v hvc1 -c:a aac");
  ASSERT_FALSE(made.empty());
  const std::string source = testing::read_file(made);
  const auto& within = testing::kFirstTrackTables;
  const auto box_count = [&](const std::string& bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    return std::uint32_t{byte(12)} << 24 | std::uint32_t{byte(13)} << 16 |
           std::uint32_t{byte(14)} << 8 | byte(15);
  };
  const std::vector<Damage> damages = {
      {"keys.mp4",
       [&](std::string& bytes) {
         const auto keys = testing::mp4_box(bytes, 0, bytes.size(), "stss", within);
         if (!keys) return false;
         // Every key frame but the first moved ten pictures on.
         for (std::uint32_t i = 1; i < box_count(bytes, *keys); ++i)
           testing::put_u32(bytes, *keys + 16 + 4 * i, 1 + 25 * i + 10);
         return true;
       }},
      {"offsets.mp4",
       [&](std::string& bytes) {
         const auto offsets = testing::mp4_box(bytes, 0, bytes.size(), "stco", within);
         if (!offsets) return false;
         for (std::uint32_t i = 0; i < box_count(bytes, *offsets); ++i)
           testing::put_u32(bytes, *offsets + 16 + 4 * i, 0);
         return true;
       }},
      {"nokeys.mp4",
       [&](std::string& bytes) {
         const auto keys = testing::mp4_box(bytes, 0, bytes.size(), "stss", within);
         if (!keys) return false;
         bytes.replace(*keys + 4, 4, "free");
         return true;
       }},
  };
  const auto names = write_damaged(folder, source, damages);
  ASSERT_EQ(names.size(), damages.size());
  testing::HeadlessDriver driver(home);
  int id = 1;
  for (const auto& d : damages) {
    for (const std::string ops : {R"([{"type":"keep","from":3.3,"to":8.7}])",
                                  R"([{"type":"remove","from":4.2,"to":8.3}])"}) {
      const auto save =
          run_save(driver, id++,
                   R"({"path":)" + text(folder / d.name) + R"(,"kind":"video","ops":)" + ops + "}");
      EXPECT_EQ(save.state(), "failed") << d.name << " " << ops << ": " << save.answer;
      EXPECT_EQ(save.error(), "This file couldn't be read for editing (it may be damaged).")
          << d.name << " " << ops;
    }
  }
  EXPECT_EQ(testing::names_in(folder), names);
  EXPECT_EQ(driver.close(), 0);
}

// A faststart MP4 cut off at 60% of its bytes (an unfinished download): the plan ends where
// its data does and says so, and each save holds what the plan says (a keep of 3-7 was saved
// "done" with 1.84 s of the planned 4 s).
TEST_F(UnusableSources, ACutOffFileIsPlannedAsFarAsItsDataGoes) {
  const auto whole = testing::shared_media("exact-cutoff-source.mp4",
                                           "-f lavfi -i testsrc2=size=320x240:rate=25:duration=8 " +
                                               testing::lavfi_tone(8) + testing::h264(25) +
                                               "-c:a aac -movflags +faststart");
  ASSERT_FALSE(whole.empty());
  const std::string bytes = testing::read_file(whole);
  fs::create_directories(folder);
  const auto cut = folder / "cut.mp4";
  testing::write_file(cut, bytes.substr(0, bytes.size() * 6 / 10));
  testing::HeadlessDriver driver(home);
  const auto answer = driver.call(
      1, "edit_plan",
      R"({"path":)" + text(cut) + R"(,"ops":[{"type":"keep","from":3,"to":7}],"soundOnly":false})");
  const auto* plan = answer.find("ok");
  ASSERT_NE(plan, nullptr) << testing::answer_text(answer);
  const double end = number_in(plan->find("duration"));
  EXPECT_LT(end, 7.0);
  EXPECT_GT(end, 3.5);
  const double planned = number_in(plan->find("outputDuration"));
  EXPECT_NEAR(planned, end - 3, 1e-9);
  const auto* notes = plan->find("notes");
  ASSERT_NE(notes, nullptr);
  ASSERT_EQ(notes->items().size(), 1u);
  const std::string note = notes->items().front().as_string();
  EXPECT_TRUE(note.starts_with("This file's data ends at ")) << note;
  int id = 2;
  for (const std::string more : {R"("kind":"video","ops":[{"type":"keep","from":3,"to":7}])",
                                 R"("kind":"video","ops":[{"type":"remove","from":1,"to":2}])",
                                 R"("kind":"split","splitAt":[2])",
                                 R"("kind":"audio","ops":[{"type":"keep","from":3,"to":7}])"}) {
    const auto save = run_save(driver, id++, R"({"path":)" + text(cut) + "," + more + "}");
    ASSERT_EQ(save.state(), "done") << more << ": " << save.answer << save.error();
    EXPECT_EQ(save.list("notes"), std::vector<std::string>{note}) << more;
    for (const auto& output : save.list("outputs"))
      EXPECT_LT(testing::duration_of(output), end);
  }
  const auto kept = run_save(
      driver, id++,
      R"({"path":)" + text(cut) + R"(,"kind":"video","ops":[{"type":"keep","from":3,"to":7}]})");
  ASSERT_EQ(kept.state(), "done");
  EXPECT_NEAR(testing::duration_of(kept.list("outputs").at(0)), planned, 0.05);
  // A split at a point the file says it has but its data does not reach is refused in words
  // that say where the data ends, not as a point outside the video.
  const auto past =
      run_save(driver, id++, R"({"path":)" + text(cut) + R"(,"kind":"split","splitAt":[6.5]})");
  ASSERT_EQ(past.state(), "failed") << past.answer;
  EXPECT_EQ(past.error(),
            note.substr(0, note.find(", so ")) + ", so no split point lies in what it holds.");
  // The page's plan of that split is refused in the same words.
  EXPECT_EQ(testing::answer_text(driver.call(
                id++, "edit_split_plan",
                R"({"request":{"path":)" + text(cut) + R"(,"kind":"split","splitAt":[6.5]}})")),
            "err: " + past.error());
}

// An MP4 whose edit list both starts its picture late (an empty edit of 1 s: its sound from 0,
// its first picture at 1 s) and hides the pictures it holds before the picture's start: every
// save that copied its start showed the hidden second of pictures (the tool's MP4 muxer writes
// an empty edit or a hidden start, never both). Each is refused before any tool runs, the
// page's plan too; the sound alone, and a stretch from a later key frame (the table above),
// still save.
TEST_F(UnusableSources, AVideoThatStartsLateAndHidesPicturesIsNotCopiedFromItsStart) {
  const auto made = testing::exact_media("late-hidden.mp4");
  const auto other = testing::exact_join_media("other.mp4");
  ASSERT_FALSE(made.empty() || other.empty());
  const auto late = media(made, "late.mp4");
  const auto joined = media(other, "other.mp4");
  ASSERT_NEAR(std::stod(output_of("ffprobe -v error -select_streams v:0 -show_entries "
                                  "stream=start_time -of csv=p=0 'file:" +
                                  late.string() + "'")),
              1.0, 0.001);
  const std::string refusal =
      "late.mp4 starts its picture late and hides pictures before it, which a save can't keep "
      "exactly.";
  testing::HeadlessDriver driver(home);
  struct Case {
    std::string what;  // the request's members after the path
    std::string answer;
  };
  const Case cases[] = {
      {R"("kind":"video","ops":[{"type":"keep","from":0,"to":5}])", "err: " + refusal},
      {R"("kind":"video","ops":[{"type":"remove","from":4.2,"to":8.3}])", "err: " + refusal},
      {R"("kind":"video","ops":[{"type":"mute","from":2,"to":3}])", "err: " + refusal},
      {R"("kind":"split","splitAt":[4])", "err: " + refusal},
      {R"("kind":"join","join":[)" + text(joined) + "]",
       "err: These videos can't be joined without re-encoding: " + refusal},
  };
  int id = 1;
  for (const auto& c : cases) {
    const auto save = run_save(driver, id++, R"({"path":)" + text(late) + "," + c.what + "}", -1);
    EXPECT_EQ(save.answer, c.answer) << c.what;
  }
  EXPECT_EQ(testing::answer_text(
                driver.call(id++, "edit_plan",
                            R"({"path":)" + text(late) +
                                R"(,"ops":[{"type":"keep","from":0,"to":5}],"soundOnly":false})")),
            "err: " + refusal);
  EXPECT_EQ(testing::answer_text(driver.call(
                id++, "edit_split_plan",
                R"({"request":{"path":)" + text(late) + R"(,"kind":"split","splitAt":[4]}})")),
            "err: " + refusal);
  EXPECT_EQ(testing::names_in(folder), (std::vector<std::string>{"late.mp4", "other.mp4"}));
  const auto sound = run_save(
      driver, id++,
      R"({"path":)" + text(late) + R"(,"kind":"audio","ops":[{"type":"keep","from":0,"to":5}]})");
  ASSERT_EQ(sound.state(), "done") << sound.answer << sound.error();
  EXPECT_NEAR(testing::duration_of(sound.list("outputs").at(0)), 5, 0.1);
  EXPECT_EQ(driver.close(), 0);
}

// Two captures put one after the other, the second's clock 410 s behind the first's end: the
// tools read the jump as their clock's wrap and the file as 26 hours long (a plan with a piece
// at 95,043 s, refused as damaged). Every save, the page's plan and its join check are refused
// in words before any tool runs.
TEST_F(UnusableSources, ACaptureWhoseClockJumpsBackIsRefusedInWords) {
  const auto made = testing::exact_media("appended.ts");
  const auto other = testing::exact_media("capture.ts");
  ASSERT_FALSE(made.empty() || other.empty());
  const auto appended = media(made, "appended.ts");
  const auto capture = media(other, "capture.ts");
  const std::string refusal =
      "appended.ts's clock jumps back part-way through (as where recordings were put one after "
      "another), so its times can't be followed for editing.";
  testing::HeadlessDriver driver(home);
  struct Case {
    std::string path;
    std::string what;  // the request's members after the path
    std::string answer;
  };
  const Case cases[] = {
      {text(appended), R"("kind":"video","ops":[{"type":"keep","from":3,"to":8}])",
       "err: " + refusal},
      {text(appended), R"("kind":"video","ops":[{"type":"remove","from":4,"to":8}])",
       "err: " + refusal},
      {text(appended), R"("kind":"video","ops":[{"type":"mute","from":2,"to":3}])",
       "err: " + refusal},
      {text(appended), R"("kind":"audio","ops":[{"type":"keep","from":3,"to":8}])",
       "err: " + refusal},
      {text(appended), R"("kind":"split","splitAt":[4])", "err: " + refusal},
      {text(capture), R"("kind":"join","join":[)" + text(appended) + "]",
       "err: These videos can't be joined without re-encoding: " + refusal},
  };
  int id = 1;
  for (const auto& c : cases) {
    const auto save = run_save(driver, id++, R"({"path":)" + c.path + "," + c.what + "}", -1);
    EXPECT_EQ(save.answer, c.answer) << c.what;
  }
  EXPECT_EQ(testing::answer_text(
                driver.call(id++, "edit_plan",
                            R"({"path":)" + text(appended) +
                                R"(,"ops":[{"type":"keep","from":0,"to":5}],"soundOnly":false})")),
            "err: " + refusal);
  EXPECT_EQ(testing::answer_text(driver.call(
                id++, "edit_split_plan",
                R"({"request":{"path":)" + text(appended) + R"(,"kind":"split","splitAt":[4]}})")),
            "err: " + refusal);
  EXPECT_EQ(
      testing::answer_text(driver.call(
          id++, "edit_join_check", R"({"paths":[)" + text(capture) + "," + text(appended) + "]}")),
      "ok: " + json::to_string_literal(refusal));
  EXPECT_EQ(testing::names_in(folder), (std::vector<std::string>{"appended.ts", "capture.ts"}));
  EXPECT_EQ(driver.close(), 0);
}

// A source a save can't use is named in the editor's words, not the tool's.
TEST_F(UnusableSources, AreNamedInTheEditorsWords) {
  const auto mp4 = testing::exact_media("movtext.mp4");
  ASSERT_FALSE(mp4.empty());
  fs::create_directories(folder / "holiday.mp4");
  std::string noise(64 * 1024, '\0');
  std::uint32_t x = 12345;
  for (auto& c : noise) {
    x = x * 1103515245 + 12345;
    c = static_cast<char>(x >> 24);
  }
  std::string start_codes;
  for (int i = 0; i < 1000; ++i)
    start_codes += std::string("\0\0\0\1", 4);
  testing::write_file(folder / "noise.h264", noise);
  testing::write_file(folder / "noise.hevc", noise);
  testing::write_file(folder / "empty.h264", "");
  testing::write_file(folder / "codes.h264", start_codes);
  fs::copy_file(mp4, folder / "renamed.h264");
  const std::string unknown =
      "This file's format isn't recognised, so it can't be saved. It may be damaged, or it may "
      "not be a video file.";
  struct Case {
    std::string name;
    std::string answer;  // of the command
    std::string error;   // of the job
  };
  const Case cases[] = {
      {"holiday.mp4",
       "err: This is a folder, not a media file: " + (folder / "holiday.mp4").string(), ""},
      {"noise.h264", "ok: null", unknown},
      {"noise.hevc", "ok: null", unknown},
      {"empty.h264", "ok: null", unknown},
      {"codes.h264", "ok: null", unknown},
      {"renamed.h264", "ok: null", unknown},
  };
  testing::HeadlessDriver driver(home);
  int id = 1;
  for (const auto& c : cases) {
    const auto save =
        run_save(driver, id++, R"({"path":)" + text(folder / c.name) + R"(,"kind":"video"})", -1);
    EXPECT_EQ(save.answer, c.answer) << c.name;
    if (!c.error.empty()) {
      EXPECT_EQ(save.state(), "failed") << c.name;
      EXPECT_EQ(save.error(), c.error) << c.name;
    }
  }
  // Nothing was written beside them.
  EXPECT_EQ(testing::names_in(folder),
            (std::vector<std::string>{"codes.h264", "empty.h264", "holiday.mp4", "noise.h264",
                                      "noise.hevc", "renamed.h264"}));
  EXPECT_EQ(driver.close(), 0);
}

}  // namespace
}  // namespace zuvan
