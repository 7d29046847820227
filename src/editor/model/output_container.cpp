/*
 * Picks the container a save writes: video results by the asked format or the source's extension,
 * sound-only results by their codec, and cut pieces by the source's demuxer name. Fixed tables
 * drive each choice. copy_compatible and uncopyable_codecs then check the chosen container against
 * per-family codec lists, and report each stream that can't be copied by its upper-case codec
 * name.
 */
#include "editor/model/output_container.h"

#include <algorithm>
#include <array>
#include <optional>

#include "core/paths.h"
#include "core/text.h"
#include "raw/raw_kind.h"

namespace zuvan {

namespace {

using Family = ContainerFamily;

// One row of the extension table, matched against the source's lower-cased extension.
struct ByExtension {
  std::string_view ext;
  // For example, a ".f4v" source is written as ".mp4", while "M4V" keeps its own extension as
  // "m4v".
  std::string_view written;  // empty: the source's own extension
  std::string_view muxer;
  Family family;
  // Set only for the .mts and .m2ts rows, whose files use 192-byte packets.
  bool m2ts = false;
};

// Searched from the top, and the first row whose ext matches wins.
constexpr auto kVideoContainers = std::to_array<ByExtension>({
    {"mp4", "", "mp4", Family::Mp4},
    {"m4v", "", "mp4", Family::Mp4},
    {"f4v", "mp4", "mp4", Family::Mp4},
    {"mov", "mov", "mov", Family::Mp4},
    {"3gp", "", "3gp", Family::Mp4},
    {"3g2", "", "3gp", Family::Mp4},
    {"mkv", "mkv", "matroska", Family::Matroska},
    {"webm", "webm", "webm", Family::WebM},
    {"ts", "", "mpegts", Family::MpegTs},
    {"tp", "", "mpegts", Family::MpegTs},
    // AVCHD's files: .mts on the camera, .m2ts on a disc, both in 192-byte packets.
    {"mts", "", "mpegts", Family::MpegTs, true},
    {"m2t", "", "mpegts", Family::MpegTs},
    {"trp", "", "mpegts", Family::MpegTs},
    {"m2ts", "m2ts", "mpegts", Family::MpegTs, true},
    {"avi", "", "avi", Family::Avi},
    {"divx", "", "avi", Family::Avi},
    {"xvid", "", "avi", Family::Avi},
    {"wmv", "", "asf", Family::Asf},
    {"asf", "", "asf", Family::Asf},
    {"flv", "flv", "flv", Family::Flv},
    {"mpg", "", "vob", Family::MpegPs},
    {"mpeg", "", "vob", Family::MpegPs},
    {"mpe", "", "vob", Family::MpegPs},
    {"vob", "", "vob", Family::MpegPs},
    {"ogv", "", "ogg", Family::Ogg},
    {"ogm", "", "ogg", Family::Ogg},
    // Raw DV: DV video and PCM sound, which is all its demuxer gives.
    {"dv", "", "dv", Family::Dv},
});

// A file type by the name of what it holds: a codec's, or a source's demuxer's.
struct ByName {
  // Compared whole and exactly, so a demuxer reported as "mov,mp4,m4a,3gp,3g2,mj2" matches only
  // that full string.
  std::string_view name;
  std::string_view ext;
  std::string_view muxer;
  Family family;
};

// A cut's pieces, by the source's demuxer.
constexpr auto kPieceContainers = std::to_array<ByName>({
    {"mov,mp4,m4a,3gp,3g2,mj2", "mov", "mov", Family::Mp4},
    // An AVI source's video may have no presentation times for Matroska to keep (B-frames),
    // and its H.264 keeps its start codes, which an AVI result needs.
    {"avi", "avi", "avi", Family::Avi},
});

template <std::size_t N>
std::optional<OutputContainer> by_name(const std::array<ByName, N>& table, std::string_view name) {
  for (const auto& c : table) {
    if (c.name == name)
      return OutputContainer{std::string(c.ext), std::string(c.muxer), false, c.family};
  }
  return std::nullopt;
}

// A sound track's own file, by its codec.
constexpr auto kSoundContainers = std::to_array<ByName>({
    {"aac", "m4a", "ipod", Family::Mp4},
    {"alac", "m4a", "ipod", Family::Mp4},
    {"mp3", "mp3", "mp3", Family::Matroska},
    {"ac3", "ac3", "ac3", Family::Matroska},
    {"eac3", "eac3", "eac3", Family::Matroska},
    {"dts", "dts", "dts", Family::Matroska},
    {"flac", "flac", "flac", Family::Matroska},
    {"opus", "opus", "opus", Family::Ogg},
    {"vorbis", "ogg", "ogg", Family::Ogg},
});

// The PCM kinds each file type holds (measured with ffmpeg 5.1's muxers).
constexpr std::array<std::string_view, 9> kWavPcm = {"pcm_u8",    "pcm_s16le", "pcm_s24le",
                                                     "pcm_s32le", "pcm_s64le", "pcm_f32le",
                                                     "pcm_f64le", "pcm_alaw",  "pcm_mulaw"};
// pcm_s8 is the only 8-bit kind here; pcm_u8 is in the WAV list, which audio_container checks
// first, so unsigned 8-bit goes to WAV and signed 8-bit to AIFF.
constexpr std::array<std::string_view, 6> kAiffPcm = {"pcm_s16be", "pcm_s24be", "pcm_s32be",
                                                      "pcm_f32be", "pcm_f64be", "pcm_s8"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
  // An exact, case-sensitive match.
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The base lists for every container that is neither WebM family nor the 3gp muxer.
constexpr std::array<std::string_view, 8> kMp4Video = {
    "av1", "h264", "hevc", "mpeg4", "mjpeg", "prores", "mpeg2video", "mpeg1video"};
constexpr std::array<std::string_view, 8> kMp4Sound = {"aac",  "mp3",  "ac3",  "mp2",
                                                       "eac3", "alac", "opus", "flac"};
// Beyond those, MOV takes DV and H.263 video, and 3GP (and 3G2) only these (measured with
// ffmpeg 5.1's muxers).
constexpr std::array<std::string_view, 2> kMovVideo = {"dvvideo", "h263"};
// Used instead of the MP4 lists, not in addition to them, for the 3gp muxer, which both .3gp and
// .3g2 map to.
constexpr std::array<std::string_view, 4> k3gpVideo = {"h263", "h264", "hevc", "mpeg4"};
constexpr std::array<std::string_view, 3> k3gpSound = {"aac", "amr_nb", "amr_wb"};
constexpr std::array<std::string_view, 3> kWebmVideo = {"vp8", "vp9", "av1"};
constexpr std::array<std::string_view, 2> kWebmSound = {"opus", "vorbis"};

// The checks run in order: WebM family first, then the 3gp muxer, then the MP4 list with MOV's
// extras. For example, "h263" is copyable into mov through kMovVideo but not into mp4.
bool video_copyable(const OutputContainer& container, const std::string& codec) {
  if (container.family == Family::WebM) return listed(kWebmVideo, codec);
  if (container.muxer == "3gp") return listed(k3gpVideo, codec);
  return listed(kMp4Video, codec) || (container.muxer == "mov" && listed(kMovVideo, codec));
}

// For example, "pcm_s16le" is copyable into mov through kWavPcm but not into mp4, where only
// kMp4Sound counts.
bool sound_copyable(const OutputContainer& container, const std::string& codec) {
  if (container.family == Family::WebM) return listed(kWebmSound, codec);
  if (container.muxer == "3gp") return listed(k3gpSound, codec);
  if (listed(kMp4Sound, codec)) return true;
  return container.muxer == "mov" && (listed(kWavPcm, codec) || listed(kAiffPcm, codec));
}

}  // namespace

OutputContainer mp4_container() {
  return {"mp4", "mp4", false, Family::Mp4};
}

OutputContainer matroska_container() {
  return {"mkv", "matroska", false, Family::Matroska};
}

OutputContainer video_container(std::string_view source_path, ExportFormat format) {
  // An explicit MP4 or MKV format wins over the source's extension.
  if (format == ExportFormat::Mp4) return mp4_container();
  if (format == ExportFormat::Mkv) return matroska_container();
  if (const auto ext = path_extension(source_path)) {
    const std::string lower = to_ascii_lower(*ext);
    for (const auto& c : kVideoContainers) {
      if (c.ext != lower) continue;
      // For example, "Clip.MTS" lowers to "mts", whose written field is empty, so the result keeps
      // "mts", uses muxer mpegts and has m2ts set.
      return {c.written.empty() ? lower : std::string(c.written), std::string(c.muxer), c.m2ts,
              c.family};
    }
  }
  // Reached when the path has no extension or one not in the table.
  return raw_stream_kind(source_path) ? mp4_container() : matroska_container();
}

OutputContainer audio_container(std::string_view codec) {
  // Named codecs are checked first, then WAV PCM, then AIFF PCM. An unlisted codec such as "wmav2"
  // falls through to Matroska audio.
  if (auto named = by_name(kSoundContainers, codec)) return *named;
  if (listed(kWavPcm, codec)) return {"wav", "wav", false, Family::Matroska};
  if (listed(kAiffPcm, codec)) return {"aiff", "aiff", false, Family::Matroska};
  return {"mka", "matroska", false, Family::Matroska};
}

OutputContainer piece_container(const MediaInfo& source) {
  // Only an exact demuxer name from the table picks its row; anything else gets Matroska.
  return by_name(kPieceContainers, source.format).value_or(matroska_container());
}

OutputContainer choose_output_container(const MediaInfo& info, ExportFormat format) {
  // A real video stream, or any format other than Same, sends the choice to video_container.
  if (real_video_stream(info) != nullptr || format != ExportFormat::Same) {
    return video_container(info.path, format);
  }
  std::vector<const StreamInfo*> sounds;
  for (const auto& s : info.streams) {
    // Sound streams are counted whether or not they are cover pictures.
    if (s.kind == StreamKind::Audio) sounds.push_back(&s);
  }
  if (sounds.size() == 1) return audio_container(sounds.front()->codec);
  // Several sound tracks in one file go to Matroska audio.
  if (sounds.size() > 1) return {"mka", "matroska", false, ContainerFamily::Matroska};
  // With no real video and no sound, for example only subtitles or a cover picture, the choice
  // falls back to the path's extension.
  return video_container(info.path, format);
}

bool copy_compatible(const OutputContainer& container, bool sound_reencoded,
                     const StreamInfo& stream) {
  switch (stream.kind) {
    case StreamKind::Video:
      return video_copyable(container, stream.codec);
    case StreamKind::Audio:
      // Any sound passes when it will be re-encoded, whatever the container takes.
      return sound_reencoded || sound_copyable(container, stream.codec);
    default:
      // Subtitle, attachment and data streams are never refused.
      return true;
  }
}

std::vector<std::string> uncopyable_codecs(const OutputContainer& container, bool sound_reencoded,
                                           const ExportRequest& request,
                                           const std::vector<StreamInfo>& streams) {
  std::vector<std::string> out;
  const auto judge = [&](const StreamInfo& s) {
    if (!copy_compatible(container, sound_reencoded, s)) out.push_back(to_ascii_upper(s.codec));
  };
  // Only the first real video stream is judged; later video streams and cover pictures never are.
  for (const auto& s : streams) {
    if (s.kind == StreamKind::Video && !s.attached_pic) {
      judge(s);
      break;
    }
  }
  for (const auto& s : streams) {
    if (s.kind != StreamKind::Audio || s.attached_pic) continue;
    // When the request lists audio stream indexes, only those streams are judged. An empty list
    // skips every sound stream, and an absent one judges them all.
    if (request.audio &&
        std::find(request.audio->begin(), request.audio->end(), s.index) == request.audio->end()) {
      continue;
    }
    // There is no removal of duplicates: two tracks of the same uncopyable codec give two entries,
    // and the names come out as, for example, "h263" → "H263".
    judge(s);
  }
  return out;
}

}  // namespace zuvan
