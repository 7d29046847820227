// The result's container, what may be copied into it, the streams a save keeps and the stream
// part of its command line.
#include <gtest/gtest.h>

#include "editor/model/output_container.h"
#include "editor/model/stream_args.h"
#include "editor/model/track_selection.h"
#include "support/edit_records.h"

namespace zuvan {
namespace {

using Family = ContainerFamily;

using testing::stream_info;

StreamInfo cover(std::uint64_t index) {
  auto s = stream_info(index, StreamKind::Video, "png");
  s.attached_pic = true;
  return s;
}

TEST(OutputContainer, VideoContainerByFormatAndExtension) {
  struct Case {
    const char* path;
    ExportFormat format;
    OutputContainer container;
  };
  const Case cases[] = {
      {"/v/clip.MP4", ExportFormat::Same, {"mp4", "mp4", false, Family::Mp4}},
      {"/v/clip.M4V", ExportFormat::Same, {"m4v", "mp4", false, Family::Mp4}},
      {"/v/clip.F4V", ExportFormat::Same, {"mp4", "mp4", false, Family::Mp4}},
      {"/v/clip.mov", ExportFormat::Same, {"mov", "mov", false, Family::Mp4}},
      {"/v/clip.3g2", ExportFormat::Same, {"3g2", "3gp", false, Family::Mp4}},
      {"/v/movie.m2ts", ExportFormat::Same, {"m2ts", "mpegts", true, Family::MpegTs}},
      {"/v/movie.mts", ExportFormat::Same, {"mts", "mpegts", true, Family::MpegTs}},
      {"/v/a.WebM", ExportFormat::Same, {"webm", "webm", false, Family::WebM}},
      {"/v/a.wmv", ExportFormat::Same, {"wmv", "asf", false, Family::Asf}},
      {"/v/a.vob", ExportFormat::Same, {"vob", "vob", false, Family::MpegPs}},
      {"/v/a.ogm", ExportFormat::Same, {"ogm", "ogg", false, Family::Ogg}},
      {"/v/tape.DV", ExportFormat::Same, {"dv", "dv", false, Family::Dv}},
      {"/v/stream.h264", ExportFormat::Same, {"mp4", "mp4", false, Family::Mp4}},
      {"/v/notes.txt", ExportFormat::Same, {"mkv", "matroska", false, Family::Matroska}},
      {"/v/noextension", ExportFormat::Same, {"mkv", "matroska", false, Family::Matroska}},
      {"/v/ends.", ExportFormat::Same, {"mkv", "matroska", false, Family::Matroska}},
      {"/v/clip.webm", ExportFormat::Mp4, {"mp4", "mp4", false, Family::Mp4}},
      {"/v/clip.mp4", ExportFormat::Mkv, {"mkv", "matroska", false, Family::Matroska}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(video_container(c.path, c.format), c.container) << c.path;
}

// A cut's pieces by the source's demuxer, named whole: only the MP4 family's go to MOV (not a
// game's movie format whose name holds "mov"), AVI's to AVI, every other's to Matroska.
TEST(OutputContainer, PieceContainerByTheSourcesDemuxer) {
  struct Case {
    const char* demuxer;
    OutputContainer container;
  };
  const Case cases[] = {
      {"mov,mp4,m4a,3gp,3g2,mj2", {"mov", "mov", false, Family::Mp4}},
      {"avi", {"avi", "avi", false, Family::Avi}},
      {"matroska,webm", {"mkv", "matroska", false, Family::Matroska}},
      {"mpegts", {"mkv", "matroska", false, Family::Matroska}},
      {"wc3movie", {"mkv", "matroska", false, Family::Matroska}},
      {"ipmovie", {"mkv", "matroska", false, Family::Matroska}},
  };
  for (const auto& c : cases) {
    MediaInfo source;
    source.format = c.demuxer;
    EXPECT_EQ(piece_container(source), c.container) << c.demuxer;
  }
}

// A sound file holds its codec as it is: WAV takes only its own PCM kinds, big-endian PCM goes
// to AIFF (ffmpeg refuses pcm_s16be in WAV).
TEST(OutputContainer, SoundContainerHoldsTheCodec) {
  struct Case {
    const char* codec;
    OutputContainer container;
  };
  const Case cases[] = {
      {"aac", {"m4a", "ipod", false, Family::Mp4}},
      {"alac", {"m4a", "ipod", false, Family::Mp4}},
      {"mp3", {"mp3", "mp3", false, Family::Matroska}},
      {"opus", {"opus", "opus", false, Family::Ogg}},
      {"vorbis", {"ogg", "ogg", false, Family::Ogg}},
      {"flac", {"flac", "flac", false, Family::Matroska}},
      {"pcm_s16le", {"wav", "wav", false, Family::Matroska}},
      {"pcm_u8", {"wav", "wav", false, Family::Matroska}},
      {"pcm_f32le", {"wav", "wav", false, Family::Matroska}},
      {"pcm_s24le", {"wav", "wav", false, Family::Matroska}},
      {"pcm_s16be", {"aiff", "aiff", false, Family::Matroska}},
      {"pcm_s24be", {"aiff", "aiff", false, Family::Matroska}},
      {"pcm_f32be", {"aiff", "aiff", false, Family::Matroska}},
      {"pcm_s8", {"aiff", "aiff", false, Family::Matroska}},
      {"truehd", {"mka", "matroska", false, Family::Matroska}},
      {"AAC", {"mka", "matroska", false, Family::Matroska}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(audio_container(c.codec), c.container) << c.codec;
}

TEST(OutputContainer, UncopyableCodecsOfTheVideoAndTheChosenSound) {
  const auto webm = video_container("/v/a.webm", ExportFormat::Same);
  const auto mp4 = mp4_container();
  const auto mov = video_container("/v/a.mov", ExportFormat::Same);
  const auto three_gp = video_container("/v/a.3gp", ExportFormat::Same);
  ExportRequest all;
  ExportRequest first_sound_only;
  first_sound_only.audio = std::vector<std::uint64_t>{1};
  struct Case {
    const char* what;
    OutputContainer container;
    bool reencoded;
    const ExportRequest& request;
    std::vector<StreamInfo> streams;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"VP9 and AAC into WebM",
       webm,
       false,
       all,
       {stream_info(0, StreamKind::Video, "vp9"), stream_info(1, StreamKind::Audio, "aac")},
       {"AAC"}},
      {"HEVC and DTS into MP4",
       mp4,
       false,
       all,
       {stream_info(0, StreamKind::Video, "hevc"), stream_info(1, StreamKind::Audio, "dts")},
       {"DTS"}},
      {"VP9 and DTS into MP4",
       mp4,
       false,
       all,
       {stream_info(0, StreamKind::Video, "vp9"), stream_info(1, StreamKind::Audio, "dts")},
       {"VP9", "DTS"}},
      {"PCM re-encoded anyway",
       mp4,
       true,
       all,
       {stream_info(0, StreamKind::Video, "h264"), stream_info(1, StreamKind::Audio, "pcm_s16le")},
       {}},
      {"PCM into an MP4 file",
       mp4,
       false,
       all,
       {stream_info(0, StreamKind::Video, "h264"), stream_info(1, StreamKind::Audio, "pcm_s16le")},
       {"PCM_S16LE"}},
      {"PCM into a MOV file",
       mov,
       false,
       all,
       {stream_info(0, StreamKind::Video, "h264"), stream_info(1, StreamKind::Audio, "pcm_s16be")},
       {}},
      {"DV and PCM into a MOV file",
       mov,
       false,
       all,
       {stream_info(0, StreamKind::Video, "dvvideo"),
        stream_info(1, StreamKind::Audio, "pcm_s16le")},
       {}},
      {"DV and H.263 into an MP4 file",
       mp4,
       false,
       all,
       {stream_info(0, StreamKind::Video, "dvvideo"), stream_info(1, StreamKind::Video, "h263")},
       {"DVVIDEO"}},
      {"H.263 and AAC into a 3GP file",
       three_gp,
       false,
       all,
       {stream_info(0, StreamKind::Video, "h263"), stream_info(1, StreamKind::Audio, "aac")},
       {}},
      {"MPEG-2 and MP3 into a 3GP file",
       three_gp,
       false,
       all,
       {stream_info(0, StreamKind::Video, "mpeg2video"), stream_info(1, StreamKind::Audio, "mp3")},
       {"MPEG2VIDEO", "MP3"}},
      {"a sound stream that is not chosen",
       mp4,
       false,
       first_sound_only,
       {stream_info(0, StreamKind::Video, "h264"), stream_info(1, StreamKind::Audio, "aac"),
        stream_info(2, StreamKind::Audio, "dts")},
       {}},
      {"only the first real video stream counts",
       mp4,
       false,
       all,
       {cover(0), stream_info(1, StreamKind::Video, "h264"),
        stream_info(2, StreamKind::Video, "vp9")},
       {}},
      {"subtitles are judged by the track selection",
       mp4,
       false,
       all,
       {stream_info(0, StreamKind::Video, "h264"),
        stream_info(1, StreamKind::Subtitle, "hdmv_pgs_subtitle")},
       {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(uncopyable_codecs(c.container, c.reencoded, c.request, c.streams), c.names) << c.what;
  }
}

TEST(TrackSelection, KeepsTheFirstVideoTheChosenSoundAndStorableSubtitles) {
  auto signs = stream_info(5, StreamKind::Subtitle, "hdmv_pgs_subtitle");
  signs.title = "Signs";
  signs.lang = "eng";
  const std::vector<StreamInfo> streams = {
      cover(0),
      stream_info(1, StreamKind::Video, "h264"),
      stream_info(2, StreamKind::Video, "h264"),
      stream_info(3, StreamKind::Audio, "aac"),
      stream_info(4, StreamKind::Audio, "ac3"),
      signs,
      stream_info(6, StreamKind::Subtitle, "subrip"),
      stream_info(7, StreamKind::Subtitle, "mov_text"),
      stream_info(8, StreamKind::Attachment, "ttf"),
  };
  ExportRequest all;
  ExportRequest no_sound;
  no_sound.audio = std::vector<std::uint64_t>{};
  ExportRequest picked;
  picked.audio = std::vector<std::uint64_t>{4};
  picked.subs = std::vector<std::uint64_t>{7};
  struct Case {
    const char* what;
    const ExportRequest& request;
    Family family;
    std::vector<KeptStream> kept;
    std::vector<std::string> notes;
  };
  const std::string pgs_note =
      "Subtitle track \"Signs, eng, HDMV_PGS_SUBTITLE\" can't be stored in this file type, so it "
      "was left out.";
  const Case cases[] = {
      {"everything into MP4",
       all,
       Family::Mp4,
       {{1, {}}, {3, {}}, {4, {}}, {6, "mov_text"}, {7, {}}},
       {pgs_note}},
      {"everything into Matroska",
       all,
       Family::Matroska,
       {{1, {}}, {3, {}}, {4, {}}, {5, {}}, {6, {}}, {7, "srt"}},
       {}},
      {"an empty sound list keeps no sound",
       no_sound,
       Family::Matroska,
       {{1, {}}, {5, {}}, {6, {}}, {7, "srt"}},
       {}},
      {"chosen tracks into WebM", picked, Family::WebM, {{1, {}}, {4, {}}, {7, "webvtt"}}, {}},
  };
  for (const auto& c : cases) {
    const auto selection = select_tracks(c.request, streams, c.family);
    EXPECT_EQ(selection.kept, c.kept) << c.what;
    EXPECT_EQ(selection.notes, c.notes) << c.what;
    EXPECT_EQ(selection.attachments, c.family == Family::Matroska) << c.what;
  }
}

TEST(TrackSelection, SubtitleDecisionsByFamily) {
  using Kind = SubtitleDecision::Kind;
  struct Case {
    Family family;
    const char* codec;
    Kind kind;
    const char* to;
  };
  const Case cases[] = {
      {Family::Mp4, "mov_text", Kind::Copy, ""},
      {Family::Mp4, "ass", Kind::Convert, "mov_text"},
      {Family::Mp4, "dvd_subtitle", Kind::NotStorable, ""},
      {Family::Matroska, "hdmv_pgs_subtitle", Kind::Copy, ""},
      {Family::Matroska, "microdvd", Kind::Convert, "srt"},
      {Family::WebM, "subrip", Kind::Convert, "webvtt"},
      {Family::WebM, "webvtt", Kind::Copy, ""},
      {Family::MpegTs, "dvb_subtitle", Kind::Copy, ""},
      {Family::MpegTs, "subrip", Kind::NotStorable, ""},
      {Family::MpegPs, "dvd_subtitle", Kind::Copy, ""},
      {Family::Avi, "subrip", Kind::NotStorable, ""},
  };
  for (const auto& c : cases) {
    const auto d = subtitle_codec(c.family, c.codec);
    EXPECT_EQ(d.kind, c.kind) << c.codec;
    EXPECT_EQ(d.codec, c.to) << c.codec;
  }
  EXPECT_EQ(subtitle_file_codec("/w/added-0.vtt"), "webvtt");
  EXPECT_EQ(subtitle_file_codec("/w/added-1.ssa"), "ass");
  EXPECT_EQ(subtitle_file_codec("/w/added-2.srt"), "subrip");
}

TEST(StreamArgs, MapsCodecsAndMuxerInOrder) {
  const std::vector<StreamInfo> streams = {
      stream_info(0, StreamKind::Video, "h264"), stream_info(1, StreamKind::Audio, "aac"),
      stream_info(2, StreamKind::Subtitle, "mov_text"),
      stream_info(3, StreamKind::Subtitle, "subrip"), stream_info(4, StreamKind::Audio, "ac3")};
  // One kept subtitle stream copied, the second converted: the conversion names output
  // subtitle stream 1; two added SubRip files follow as streams 2 and 3.
  const TrackSelection mp4_tracks{{{0, {}}, {1, {}}, {2, {}}, {3, "mov_text"}}, {}, false};
  const std::vector<AddedSubtitle> added = {{0, "/w/added-0.srt"}, {1, "/w/added-1.srt"}};
  EXPECT_EQ(audio_stream_args(mp4_tracks, streams, mp4_container(), added, std::nullopt, false),
            (std::vector<std::string>{"-map",      "0:0",           "-map",
                                      "0:1",       "-map",          "0:2",
                                      "-map",      "0:3",           "-map",
                                      "1:0",       "-map",          "2:0",
                                      "-c",        "copy",          "-c:s:1",
                                      "mov_text",  "-c:s:2",        "mov_text",
                                      "-c:s:3",    "mov_text",      "-map_chapters",
                                      "-1",        "-map_metadata", "0",
                                      "-movflags", "+faststart",    "-f",
                                      "mp4"}));
  // Matroska keeps attachments and chapters; a filter re-encodes each kept sound stream.
  const TrackSelection mkv_tracks{{{0, {}}, {1, {}}, {4, {}}}, {}, true};
  EXPECT_EQ(
      audio_stream_args(mkv_tracks, streams, matroska_container(), {}, "F", true),
      (std::vector<std::string>{"-map",   "0:0",     "-map",        "0:1",  "-map",          "0:4",
                                "-map",   "0:t?",    "-c",          "copy", "-c:a:0",        "aac",
                                "-b:a:0", "192000",  "-filter:a:0", "F",    "-c:a:1",        "aac",
                                "-b:a:1", "192000",  "-filter:a:1", "F",    "-map_metadata", "0",
                                "-f",     "matroska"}));
  const OutputContainer m2ts{"m2ts", "mpegts", true, Family::MpegTs};
  const auto ts = audio_stream_args({{{0, {}}}, {}, false}, streams, m2ts, {}, std::nullopt, true);
  EXPECT_EQ(
      std::vector<std::string>(ts.end() - 6, ts.end()),
      (std::vector<std::string>{"-map_metadata", "0", "-mpegts_m2ts_mode", "1", "-f", "mpegts"}));
}

TEST(StreamArgs, AacBitRate) {
  struct Case {
    std::optional<std::uint64_t> bit_rate;
    std::optional<std::uint32_t> channels;
    std::uint64_t rate;
  };
  const Case cases[] = {
      {96000, 2, 128000}, {640000, 6, 512000}, {256000, 2, 256000}, {0, 1, 96000},
      {{}, 6, 512000},    {{}, 1, 96000},      {{}, {}, 192000},    {{}, 0, 96000},
  };
  for (const auto& c : cases) {
    auto s = stream_info(1, StreamKind::Audio, "aac");
    s.bit_rate = c.bit_rate;
    s.channels = c.channels;
    EXPECT_EQ(aac_bitrate(s), c.rate);
  }
}

TEST(StreamArgs, MutesOnTheResultsTimeLine) {
  const std::vector<PlanSegment> segments = {{0, 5, 0}, {20, 30, 20}};
  struct Case {
    const char* what;
    std::vector<TimeRange> mutes;
    std::vector<double> lengths;
    std::vector<TimeRange> out;
  };
  const Case cases[] = {
      {"inside the second segment", {{22, 24}}, {}, {{7, 9}}},
      {"across both segments", {{4, 21}}, {}, {{4, 5}, {5, 6}}},
      {"wholly in the removed stretch", {{8, 12}}, {}, {}},
      {"touching a segment for less than a millisecond", {{4.9996, 8}}, {}, {}},
      {"measured lengths shift the later segments",
       {{1, 2}, {25, 26}},
       {4.5, 10.25},
       {{1, 2}, {9.5, 10.5}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(map_mutes_to_output(c.mutes, segments, c.lengths), c.out) << c.what;
  EXPECT_EQ(mute_filter({{1, 2}, {5.25, 6}}),
            "volume=enable='between(t,1.000,2.000)+between(t,5.250,6.000)':volume=0");
}

}  // namespace
}  // namespace zuvan
