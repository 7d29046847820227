// The container a save writes its result in (extension, ffmpeg's muxer and the group of rules
// it follows) and whether the source's streams may be copied into it unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/model/edit_records.h"
#include "editor/model/media_info.h"

namespace zuvan {

enum class ContainerFamily : std::uint8_t {
  Mp4,
  Matroska,
  WebM,
  MpegTs,
  Avi,
  Asf,
  Flv,
  MpegPs,
  Ogg,
  Dv
};

struct OutputContainer {
  std::string ext;    // the result's extension, without the dot
  std::string muxer;  // ffmpeg's format name
  bool m2ts = false;  // MPEG-TS written as 192-byte M2TS packets
  ContainerFamily family = ContainerFamily::Matroska;

  friend bool operator==(const OutputContainer&, const OutputContainer&) = default;
};

OutputContainer mp4_container();
OutputContainer matroska_container();

// The video result's container: MP4 or Matroska when asked for, else the source's own kind by
// its extension (a raw H.264/HEVC stream gives MP4, anything unknown Matroska).
OutputContainer video_container(std::string_view source_path, ExportFormat format);

// A sound track's own file type, by ffprobe's codec name. PCM goes to WAV when WAV holds that
// kind, big-endian and signed 8-bit PCM to AIFF.
OutputContainer audio_container(std::string_view codec);

// The container of a split's parts or a join's result: the video's by `video_container`; a
// file of sound only in its own sound type when the format is "same" (Matroska sound for
// several tracks).
OutputContainer choose_output_container(const MediaInfo& info, ExportFormat format);

// The file type of a cut's pieces, by the source's demuxer: MOV for a source of the MP4 family
// (Matroska can't take its text subtitles as they are), AVI for an AVI source, Matroska for
// every other.
OutputContainer piece_container(const MediaInfo& source);

// Whether `stream` may be copied into a result of the MP4 or WebM family. MOV files also hold
// PCM sound, DV and H.263 video; 3GP files hold only H.263, H.264, HEVC and MPEG-4 video and
// AAC and AMR sound. Any sound may be copied when it is re-encoded anyway.
bool copy_compatible(const OutputContainer& container, bool sound_reencoded,
                     const StreamInfo& stream);

// The codecs (upper case) of the first real video stream and of the chosen sound streams that
// can't be copied into the container, in stream order.
std::vector<std::string> uncopyable_codecs(const OutputContainer& container, bool sound_reencoded,
                                           const ExportRequest& request,
                                           const std::vector<StreamInfo>& streams);

}  // namespace zuvan
