// What a media file holds, as the probe reports it: the container, its start and length, and
// one record per stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_record.h"
#include "core/json_writer.h"

namespace zuvan {

enum class StreamKind : std::uint8_t { Video, Audio, Subtitle, Attachment, Data };

// The unit of a stream's timestamps in seconds, num/den, as ffprobe gives it ("1/15360"); 0/0
// when it gives none.
struct TimeBase {
  std::int64_t num = 0;
  std::int64_t den = 0;

  friend bool operator==(const TimeBase&, const TimeBase&) = default;
};

std::string_view stream_kind_name(StreamKind kind);

struct StreamInfo {
  std::uint64_t index = 0;  // the number the tools' stream selectors 0:N use
  StreamKind kind = StreamKind::Data;
  std::string codec;
  std::optional<std::string> lang;
  std::optional<std::string> title;
  std::optional<std::uint32_t> channels;
  std::optional<std::uint32_t> sample_rate;  // Hz
  std::optional<std::uint32_t> width;        // pixels as stored, before rotation
  std::optional<std::uint32_t> height;
  std::optional<std::uint64_t> bit_rate;  // bits per second
  bool has_b_frames = false;
  bool attached_pic = false;     // a cover picture, not a moving picture
  std::int32_t rotation_cw = 0;  // 0, 90, 180 or 270
  // For the join, not part of the edit_info answer: the unit of its timestamps, and the hash of
  // the codec's settings kept apart from its packets ("extradata"), as ffprobe's
  // "-show_data_hash CRC32" gives it ("CRC32:5175688a"), empty when it has none.
  TimeBase time_base;
  std::string settings_hash;
  // The program of an MPEG transport stream that carries it (its number), where the file
  // holds more than one; none otherwise. Not part of the edit_info answer.
  std::optional<std::uint64_t> program = std::nullopt;

  friend bool operator==(const StreamInfo&, const StreamInfo&) = default;
};

struct DecodeLead {
  double seconds = 0;
  double frame = 0;

  friend bool operator==(const DecodeLead&, const DecodeLead&) = default;
};

struct MediaInfo {
  std::string path;    // as passed to the probe
  std::string format;  // the container's names, or "h264" / "hevc" for a raw stream
  double start = 0;    // seconds
  double duration = 0;
  std::vector<StreamInfo> streams;
  bool raw = false;  // a container-less H.264 or HEVC stream
  // Whether the file holds pictures of its real video stream before its start, which it hides
  // (an MP4 edit list that begins after the key frame they are decoded from); none where the
  // probe did not tell (ffprobe's report). Not sent to the page.
  std::optional<bool> hides_video_start = std::nullopt;
  // Whether that video also starts after the file's start (an MP4 edit list with an empty edit
  // before the one that hides its first pictures): no copy of its start keeps both, the tool's
  // MP4 muxer writes one or the other. Told by the probe in this process alone. Not sent to
  // the page.
  bool late_hidden_video = false;
  // Where the first key frame of an MPEG-TS's real video stream shows, on the file's time line,
  // when the stream begins with pictures that are none (a capture cut part-way through a group
  // of pictures), which can't be shown. Told by the probe in this process alone. Not sent to
  // the page.
  std::optional<double> whole_from = std::nullopt;
  // How many chapters the file has. Not sent to the page.
  std::size_t chapters = 0;
  // How far ahead of its picture the first packet of the real video stream is decoded (its
  // presentation time less its decoding time: a stream with B-frames is decoded ahead of the
  // pictures it shows), and how long that packet lasts, in seconds. Told by the probe in this
  // process alone. Not sent to the page.
  std::optional<DecodeLead> video_decode_lead = std::nullopt;

  friend bool operator==(const MediaInfo&, const MediaInfo&) = default;
};

// The first video stream that is not a cover picture, or nullptr.
const StreamInfo* real_video_stream(const MediaInfo& info);

// The `edit_info` answer: members in declaration order, absent optionals as null.
void write_media_info(json::Writer& out, const MediaInfo& info);

// The keys of MediaInfo and StreamInfo, for the native side's report.
std::vector<json::RecordKeys> media_info_record_keys();

}  // namespace zuvan
