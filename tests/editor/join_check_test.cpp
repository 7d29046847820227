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
  };
  for (const auto& c : cases)
    EXPECT_EQ(check_joinable(c.files), c.reason) << c.what;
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
