// Whether files can be joined by copying, and the first difference named in a sentence.
#include <gtest/gtest.h>

#include "editor/model/join_check.h"

namespace zuvan {
namespace {

StreamInfo video(const char* codec, std::uint32_t w = 1920, std::uint32_t h = 1080) {
  StreamInfo s;
  s.kind = StreamKind::Video;
  s.codec = codec;
  s.width = w;
  s.height = h;
  return s;
}

StreamInfo audio(const char* codec, std::optional<std::uint32_t> rate = 48000,
                 std::optional<std::uint32_t> channels = 2) {
  StreamInfo s;
  s.kind = StreamKind::Audio;
  s.codec = codec;
  s.sample_rate = rate;
  s.channels = channels;
  return s;
}

StreamInfo subtitles() {
  StreamInfo s;
  s.kind = StreamKind::Subtitle;
  s.codec = "subrip";
  return s;
}

StreamInfo cover() {
  StreamInfo s = video("mjpeg", 600, 600);
  s.attached_pic = true;
  return s;
}

// A file whose streams are numbered in their order, as ffprobe numbers them.
MediaInfo file(const char* path, std::vector<StreamInfo> streams, bool raw = false) {
  MediaInfo info;
  info.path = path;
  info.raw = raw;
  for (std::size_t i = 0; i < streams.size(); ++i)
    streams[i].index = i;
  info.streams = std::move(streams);
  return info;
}

// `info` with its video in `codec` encoded with the settings that `hash` stands for, stored as
// its extension says (MPEG-TS carries the settings in the packets).
MediaInfo set_up(MediaInfo info, const char* hash, const char* codec) {
  info.format = info.path.ends_with(".ts") ? "mpegts" : "mov,mp4,m4a,3gp,3g2,mj2";
  info.streams[0].codec = codec;
  info.streams[0].settings_hash = hash;
  info.streams[0].time_base = {1, 90000};
  info.streams[1].time_base = {1, 48000};
  return info;
}

TEST(JoinCheck, NamesTheFirstDifference) {
  const auto va = [](const char* path) { return file(path, {video("h264"), audio("aac")}); };
  struct Case {
    const char* what;
    std::vector<MediaInfo> files;
    std::optional<std::string> reason;
  };
  const Case cases[] = {
      {"no files", {}, std::nullopt},
      {"one video", {file("/v/a.mp4", {video("h264")})}, std::nullopt},
      {"one file of subtitles alone",
       {file("/v/s.mkv", {subtitles()})},
       "s.mkv has no video or sound."},
      {"one file with a cover picture and nothing else",
       {file("/v/c.mka", {cover()}), va("/v/b.mkv")},
       "c.mka has no video or sound."},
      {"a single raw stream", {file("/v/r.h264", {video("h264")}, true)}, std::nullopt},
      {"a raw stream first",
       {file("/v/r.h264", {video("h264")}, true), va("/v/b.mp4")},
       "Raw video streams can't be joined; convert them to MP4 first."},
      {"a raw stream later",
       {file("/v/a.mp4", {video("h264")}), file("/v/r.h264", {video("h264")}, true)},
       "Raw video streams can't be joined; convert them to MP4 first."},
      {"a track fewer",
       {va("/v/a.mp4"), file("/v/b.mp4", {video("h264")})},
       "b.mp4 has a different number of video and sound tracks than a.mp4."},
      {"another codec",
       {file("/v/a.mp4", {video("h264")}), file("/v/b.mkv", {video("hevc")})},
       "b.mkv uses hevc but a.mp4 uses h264."},
      {"another picture size",
       {va("/v/a.mp4"), file("/v/b.mp4", {video("h264", 1280, 720), audio("aac")})},
       "b.mp4 has a different picture size than a.mp4."},
      {"mono against stereo",
       {va("/v/a.mp4"), file("/v/b.mp4", {video("h264"), audio("aac", 48000, 1)})},
       "b.mp4 has different sound settings than a.mp4."},
      {"another sample rate",
       {va("/v/a.mp4"), file("/v/b.mp4", {video("h264"), audio("aac", 44100)})},
       "b.mp4 has different sound settings than a.mp4."},
      {"an unknown sample rate equals only an unknown one",
       {file("/v/a.mp4", {audio("aac", std::nullopt)}), file("/v/b.mp4", {audio("aac")})},
       "b.mp4 has different sound settings than a.mp4."},
      {"unknown settings on both sides",
       {file("/v/a.mp4", {audio("aac", std::nullopt, std::nullopt)}),
        file("/v/b.mp4", {audio("aac", std::nullopt, std::nullopt)})},
       std::nullopt},
      {"a cover picture after the tracks of one file",
       {va("/v/a.mp4"), file("/v/b.mp4", {video("h264"), audio("aac"), cover()})},
       std::nullopt},
      {"subtitles after the tracks of one file",
       {file("/v/a.mkv", {video("h264"), audio("aac"), subtitles()}), va("/v/b.mkv")},
       std::nullopt},
      {"the third file differs",
       {va("/v/a.mp4"), va("/v/b.mp4"), file("/v/c.mp4", {video("h264"), audio("mp3")})},
       "c.mp4 uses mp3 but a.mp4 uses aac."},
      // The join copies stream N of each file into stream N of the result: a track that
      // stands elsewhere would land in another track.
      {"subtitles before the sound of a later file",
       {va("/v/a.mkv"), file("/v/b.mkv", {video("h264"), subtitles(), audio("aac")})},
       "b.mkv has its video and sound tracks in a different order than a.mkv."},
      {"subtitles before the sound of the first file",
       {file("/v/a.mkv", {video("h264"), subtitles(), audio("aac")}), va("/v/b.mkv")},
       "b.mkv has its video and sound tracks in a different order than a.mkv."},
      {"a cover picture before the video of one file",
       {va("/v/a.mp4"), file("/v/b.mp4", {cover(), video("h264"), audio("aac")})},
       "b.mp4 has its video and sound tracks in a different order than a.mp4."},
      // A later file's packets are decoded with the first file's settings, except H.264's
      // (put before each key frame as the files are joined) and those of files that carry
      // them in their packets.
      {"HEVC encoded with other settings",
       {set_up(va("/v/a.mp4"), "CRC32:1", "hevc"), set_up(va("/v/b.mkv"), "CRC32:2", "hevc")},
       "b.mkv's video was encoded with other settings than a.mp4's."},
      {"HEVC encoded with the same settings",
       {set_up(va("/v/a.mp4"), "CRC32:1", "hevc"), set_up(va("/v/b.mkv"), "CRC32:1", "hevc")},
       std::nullopt},
      {"H.264 encoded with other settings",
       {set_up(va("/v/a.mp4"), "CRC32:1", "h264"), set_up(va("/v/b.mp4"), "CRC32:2", "h264")},
       std::nullopt},
      {"HEVC from a transport stream",
       {set_up(va("/v/a.mp4"), "CRC32:1", "hevc"), set_up(va("/v/b.ts"), "CRC32:2", "hevc")},
       std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(check_joinable(c.files), c.reason) << c.what;
}

// A file of `format` whose video (1920x1080 H.264) and sound (AAC at 48 kHz) count in the
// given time bases, with a minute of each.
MediaInfo stored(const char* path, const char* format, TimeBase video_unit, TimeBase sound_unit) {
  MediaInfo info = file(path, {video("h264"), audio("aac")});
  info.format = format;
  info.duration = 60;
  info.streams[0].time_base = video_unit;
  info.streams[1].time_base = sound_unit;
  return info;
}

// Files stored otherwise than the first (another container or time base) are copied into the
// result's container first where its time bases can be set, and refused elsewhere.
TEST(JoinCheck, FilesStoredOtherwiseAreRewrappedWhereTheirTimeBasesCanBeSet) {
  constexpr const char* kMp4 = "mov,mp4,m4a,3gp,3g2,mj2";
  constexpr const char* kMkv = "matroska,webm";
  const TimeBase ms{1, 1000};
  const TimeBase ts{1, 90000};
  const TimeBase fps25{1, 12800};
  const TimeBase samples{1, 48000};
  // x264's 30 fps in MP4 counts in 1/15360 s.
  const auto mp4 = [&](const char* path, TimeBase v = {1, 15360}, TimeBase a = {1, 48000}) {
    return stored(path, kMp4, v, a);
  };
  const auto mkv = [&](const char* path) { return stored(path, kMkv, ms, ms); };
  MediaInfo subtitled = mp4("/v/s.mp4");
  subtitled.streams = {subtitled.streams[0], subtitles(), subtitled.streams[1]};
  subtitled.streams[1].index = 1;
  subtitled.streams[2].index = 2;
  MediaInfo subtitled_mkv = subtitled;
  subtitled_mkv.path = "/v/t.mkv";
  subtitled_mkv.format = kMkv;
  subtitled_mkv.streams[0].time_base = subtitled_mkv.streams[2].time_base = ms;
  const auto sound = [](const char* path, const char* format, const char* codec, TimeBase unit) {
    MediaInfo info = file(path, {audio(codec)});
    info.format = format;
    info.duration = 60;
    info.streams[0].time_base = unit;
    return info;
  };
  const std::string video_advice =
      " are stored differently (file type or timing); save both as MP4 first, then join those.";
  struct Case {
    const char* what;
    std::vector<MediaInfo> files;
    ExportFormat format;
    std::vector<bool> rewrap;  // empty: refused
    std::int64_t video_timescale;
    std::string reason;
  };
  const Case cases[] = {
      {"all stored alike",
       {mp4("/v/a.mp4"), mp4("/v/b.mp4")},
       ExportFormat::Same,
       {false, false},
       0,
       ""},
      {"Matroska after MP4",
       {mp4("/v/a.mp4"), mkv("/v/b.mkv")},
       ExportFormat::Same,
       {false, true},
       15360,
       ""},
      {"MP4 after Matroska",
       {mkv("/v/a.mkv"), mp4("/v/b.mp4")},
       ExportFormat::Same,
       {false, true},
       1000,
       ""},
      {"another frame rate",
       {mp4("/v/a.mp4"), mp4("/v/b.mp4", fps25), mp4("/v/c.mp4")},
       ExportFormat::Same,
       {false, true, false},
       15360,
       ""},
      {"MPEG-TS after MP4",
       {mp4("/v/a.mp4"), stored("/v/b.ts", "mpegts", ts, ts)},
       ExportFormat::Same,
       {false, true},
       15360,
       ""},
      {"MP4 after MPEG-TS",
       {stored("/v/a.ts", "mpegts", ts, ts), mp4("/v/b.mp4")},
       ExportFormat::Same,
       {false, true},
       90000,
       ""},
      // A rewrap into MP4 counts sound in samples: a first file that does not is rewrapped too.
      {"a first file whose sound counts otherwise",
       {mp4("/v/a.mp4", {1, 15360}, ms), mkv("/v/b.mkv")},
       ExportFormat::Same,
       {true, true},
       15360,
       ""},
      {"into Matroska when asked",
       {mp4("/v/a.mp4"), mkv("/v/b.mkv")},
       ExportFormat::Mkv,
       {true, false},
       15360,
       ""},
      // A rewrap holds the tracks alone: a file used as it is must hold them at its start.
      {"subtitles between the tracks",
       {subtitled, subtitled_mkv},
       ExportFormat::Same,
       {true, true},
       15360,
       ""},
      {"into a container whose time bases can't be set",
       {stored("/v/a.avi", "avi", {1, 25}, {1, 48000}), mkv("/v/b.mkv")},
       ExportFormat::Same,
       {},
       0,
       "b.mkv and a.avi" + video_advice},
      {"sound in its own file type and in Matroska",
       {sound("/v/a.mp3", "mp3", "mp3", {1, 14112000}), sound("/v/b.mka", kMkv, "mp3", ms)},
       ExportFormat::Same,
       {},
       0,
       "b.mka and a.mp3 are stored differently (file type or timing); save the sound of each on "
       "its own first, then join those."},
      {"AAC sound in M4A and in Matroska",
       {sound("/v/a.m4a", kMp4, "aac", samples), sound("/v/b.mka", kMkv, "aac", ms)},
       ExportFormat::Same,
       {false, true},
       0,
       ""},
      // The tracks' differences come first.
      {"another codec stored otherwise",
       {mp4("/v/a.mp4"), file("/v/b.mkv", {video("hevc"), audio("aac")})},
       ExportFormat::Same,
       {},
       0,
       "b.mkv uses hevc but a.mp4 uses h264."},
  };
  for (const auto& c : cases) {
    const auto layout = join_layout(c.files, c.format);
    EXPECT_EQ(check_joinable(c.files, c.format),
              c.rewrap.empty() ? std::optional<std::string>(c.reason) : std::nullopt)
        << c.what;
    if (c.rewrap.empty()) continue;
    ASSERT_TRUE(layout.ok()) << c.what << ": " << layout.error();
    EXPECT_EQ(layout->rewrap, c.rewrap) << c.what;
    EXPECT_EQ(layout->video_timescale, c.video_timescale) << c.what;
    // Each rewrap runs as long as its file, then the join as long as all of them.
    const auto rewraps = std::count(c.rewrap.begin(), c.rewrap.end(), true);
    EXPECT_EQ(join_run_seconds(c.files, *layout),
              60.0 * static_cast<double>(c.files.size() + static_cast<std::size_t>(rewraps)))
        << c.what;
  }
}

// Into the MP4 family, a file whose video is decoded a frame or more less far ahead of its
// pictures than a file after it (no B-frames before B-frames) is rewrapped with its decoding
// times moved earlier by whole frames of its own, so that they rise across the join; elsewhere,
// and where the probe did not tell or the file hides pictures at its start, files are joined as
// they are.
TEST(JoinCheck, VideoDecodedLessFarAheadThanALaterFileIsDecodedEarlier) {
  const auto mp4 = [](const char* path, std::optional<DecodeLead> lead) {
    MediaInfo info = stored(path, "mov,mp4,m4a,3gp,3g2,mj2", {1, 12800}, {1, 48000});
    info.video_decode_lead = lead;
    info.hides_video_start = false;
    return info;
  };
  const DecodeLead none{0, 0.04};
  const DecodeLead two{0.08, 0.04};
  const DecodeLead one_at_30{1.0 / 30, 1.0 / 30};
  MediaInfo hiding = mp4("/v/h.mp4", none);
  hiding.hides_video_start = true;
  MediaInfo untold = mp4("/v/u.mp4", none);
  untold.hides_video_start = std::nullopt;
  MediaInfo in_mkv = mp4("/v/m.mkv", none);
  in_mkv.format = "matroska,webm";
  in_mkv.streams[0].time_base = in_mkv.streams[1].time_base = {1, 1000};
  struct Case {
    const char* what;
    std::vector<MediaInfo> files;
    ExportFormat format;
    std::vector<bool> rewrap;
    std::vector<std::int64_t> earlier;  // empty: none
    std::int64_t video_timescale;
  };
  const Case cases[] = {
      {"B-frames after none",
       {mp4("/v/a.mp4", none), mp4("/v/b.mp4", two)},
       ExportFormat::Same,
       {true, false},
       {2, 0},
       12800},
      {"none after B-frames",
       {mp4("/v/a.mp4", two), mp4("/v/b.mp4", none)},
       ExportFormat::Same,
       {false, false},
       {},
       0},
      {"each before the furthest after it",
       {mp4("/v/a.mp4", one_at_30), mp4("/v/b.mp4", none), mp4("/v/c.mp4", two),
        mp4("/v/d.mp4", none)},
       ExportFormat::Same,
       {true, true, false, false},
       {1, 2, 0, 0},
       12800},
      // Its last decoding time comes before the next file's first all the same.
      {"less than a frame further ahead",
       {mp4("/v/a.mp4", DecodeLead{2.0 / 30, 1.0 / 30}), mp4("/v/b.mp4", two)},
       ExportFormat::Same,
       {false, false},
       {},
       0},
      {"alike",
       {mp4("/v/a.mp4", two), mp4("/v/b.mp4", two)},
       ExportFormat::Same,
       {false, false},
       {},
       0},
      {"untold by the probe",
       {mp4("/v/a.mp4", std::nullopt), mp4("/v/b.mp4", two)},
       ExportFormat::Same,
       {false, false},
       {},
       0},
      {"a file that hides pictures at its start",
       {hiding, mp4("/v/b.mp4", two)},
       ExportFormat::Same,
       {false, false},
       {},
       0},
      {"a file not known to hide none",
       {untold, mp4("/v/b.mp4", two)},
       ExportFormat::Same,
       {false, false},
       {},
       0},
      {"into Matroska",
       {mp4("/v/a.mp4", none), mp4("/v/b.mp4", two)},
       ExportFormat::Mkv,
       {false, false},
       {},
       0},
      {"Matroska rewrapped anyway",
       {mp4("/v/a.mp4", two), in_mkv, mp4("/v/c.mp4", two)},
       ExportFormat::Same,
       {false, true, false},
       {0, 2, 0},
       12800},
  };
  for (const auto& c : cases) {
    const auto layout = join_layout(c.files, c.format);
    ASSERT_TRUE(layout.ok()) << c.what << ": " << layout.error();
    EXPECT_EQ(layout->rewrap, c.rewrap) << c.what;
    EXPECT_EQ(layout->earlier_decoding, c.earlier) << c.what;
    EXPECT_EQ(layout->video_timescale, c.video_timescale) << c.what;
  }
}

TEST(JoinCheck, TracksAreTheSoundAndMovingPictures) {
  const auto tracks =
      join_tracks(file("/v/a.mkv", {cover(), subtitles(), audio("aac"), video("h264")}).streams);
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0].position, 2u);
  EXPECT_EQ(tracks[0].kind, StreamKind::Audio);
  EXPECT_EQ(tracks[1].position, 3u);
  EXPECT_EQ(tracks[1].codec, "h264");
}

TEST(JoinCheck, FilesAreNamedByTheirLastComponent) {
  const std::pair<const char*, const char*> cases[] = {
      {"/videos/trip/a b.mp4", "a b.mp4"},
      {"a.mp4", "a.mp4"},
      {"/v/clips/", "clips"},
      {"/", "/"},
      {"/v/..", "/v/.."},
      {"/v/a\xff.mp4", "a\xEF\xBF\xBD.mp4"},
  };
  for (const auto& [path, name] : cases)
    EXPECT_EQ(join_file_name(path), name) << path;
  EXPECT_EQ(join_incompatible_error("b.mp4 uses hevc but a.mp4 uses h264."),
            "These videos can't be joined without re-encoding: b.mp4 uses hevc but a.mp4 uses "
            "h264.");
}

}  // namespace
}  // namespace zuvan
