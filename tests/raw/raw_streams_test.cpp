// Raw streams made by the real encoders, checked against what ffprobe and ffmpeg make of
// them: the declared rate, the frame count, every key point, and decoding from a key point.
#include <gtest/gtest.h>

#include <sstream>

#include "raw/frame_rate_probe.h"
#include "raw/raw_index_build.h"
#include "raw/raw_info.h"
#include "support/media.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

struct StreamCase {
  const char* name;
  const char* file;  // its extension picks the encoder
  const char* rate;
  int seconds;
  const char* options;
  FrameRate fps;
};

void PrintTo(const StreamCase& c, std::ostream* out) {
  *out << c.name;
}

class RawStreams : public ::testing::TestWithParam<StreamCase> {};

struct ProbedFrame {
  bool key = false;
  std::uint64_t pos = 0;
};

// The frames ffprobe decodes, in the order they are shown, with their key flag and the
// position of the packet they came from.
std::vector<ProbedFrame> probe_frames(const std::filesystem::path& file) {
  std::istringstream lines(testing::command_output(
      "ffprobe -v error -select_streams v:0 -show_entries frame=key_frame,pkt_pos -of csv=p=0 '" +
      file.string() + "'"));
  std::vector<ProbedFrame> frames;
  std::string line;
  while (std::getline(lines, line)) {
    // "1,4242," ; side data of a frame comes as a line of its own, without the two fields.
    const auto comma = line.find(',');
    if (comma != 1 || (line[0] != '0' && line[0] != '1')) continue;
    frames.push_back({line[0] == '1', std::stoull(line.substr(comma + 1))});
  }
  return frames;
}

// One line of ffmpeg's frame hashes per decoded frame ("0, 0, 0, 1, 115200, <md5>"), the
// hash alone.
std::vector<std::string> frame_hashes(const std::string& input_options,
                                      const std::filesystem::path& file, int frames) {
  std::istringstream lines(testing::command_output(
      "ffmpeg -nostdin -v error " + input_options + " -i '" + file.string() + "' -map 0:v" +
      (frames > 0 ? " -frames:v " + std::to_string(frames) : std::string()) + " -f framemd5 -"));
  std::vector<std::string> hashes;
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    hashes.push_back(line.substr(line.rfind(',') + 1));
  }
  return hashes;
}

TEST_P(RawStreams, IndexAgreesWithTheDecoder) {
  const StreamCase& c = GetParam();
  testing::TempDir dir;
  const auto file = dir / c.file;
  ASSERT_TRUE(testing::make_raw_stream(file, c.rate, c.seconds, c.options));
  const auto kind = raw_stream_kind(file.string());
  ASSERT_TRUE(kind);

  const auto fps = probe_raw_frame_rate(file, *kind);
  ASSERT_TRUE(fps);
  EXPECT_EQ(fps->num, c.fps.num);
  EXPECT_EQ(fps->den, c.fps.den);

  RawIndex index;
  index.data.fps = fps;
  const auto end = build_raw_index(file, *kind, index, [] { return true; });
  ASSERT_TRUE(end.ok()) << end.error();
  ASSERT_EQ(*end, RawIndexEnd::Complete);
  const RawIndexData data = [&] {
    std::lock_guard lock(index.mutex);
    return index.data;
  }();
  ASSERT_TRUE(data.complete);

  const std::string counted = testing::command_output(
      "ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames "
      "-of csv=p=0 '" +
      file.string() + "'");
  EXPECT_EQ(std::to_string(data.total_frames), counted);
  EXPECT_EQ(raw_duration(index),
            static_cast<double>(data.total_frames) / (static_cast<double>(c.fps.num) / c.fps.den));

  // Every key point is a key frame where ffprobe shows it, from the packet at its offset, and
  // every key frame of these encodes is a key point.
  const std::vector<ProbedFrame> frames = probe_frames(file);
  ASSERT_EQ(frames.size(), data.total_frames);
  const std::string bytes = testing::read_file(file);
  std::size_t key_frames = 0;
  for (const auto& f : frames)
    key_frames += f.key ? 1 : 0;
  EXPECT_EQ(data.keypoints.size(), key_frames);
  EXPECT_GE(data.keypoints.size(), static_cast<std::size_t>(c.seconds / 3));
  for (const KeyPoint& k : data.keypoints) {
    ASSERT_LT(k.frame, frames.size());
    EXPECT_TRUE(frames[k.frame].key) << "frame " << k.frame;
    // A four-byte start code is given by its first byte; ffprobe names either of its two.
    const std::string_view at = std::string_view(bytes).substr(k.offset, 4);
    const bool four = at == std::string_view("\0\0\0\1", 4);
    EXPECT_TRUE(four || at.starts_with(std::string_view("\0\0\1", 3))) << "offset " << k.offset;
    const std::uint64_t pos = frames[k.frame].pos;
    EXPECT_TRUE(pos == k.offset || (four && pos == k.offset + 1))
        << "frame " << k.frame << " from the packet at " << pos << ", key point at " << k.offset;
  }

  // Decoding from a key point's offset, as a reopen does, first shows the frame the key point
  // names.
  const std::string format =
      std::string("-f ") + (*kind == RawKind::H264 ? "h264" : "hevc") + " -framerate " + c.rate;
  const std::vector<std::string> all = frame_hashes(format, file, 0);
  ASSERT_EQ(all.size(), data.total_frames);
  for (const KeyPoint& k : data.keypoints) {
    const auto first =
        frame_hashes(format + " -skip_initial_bytes " + std::to_string(k.offset), file, 1);
    ASSERT_EQ(first.size(), 1u) << "offset " << k.offset;
    EXPECT_EQ(first[0], all[k.frame]) << "key point at frame " << k.frame;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, RawStreams,
    ::testing::Values(
        StreamCase{"H264ClosedGopWithBFrames",
                   "closed.h264",
                   "25",
                   8,
                   "-preset veryfast -bf 3 -g 50",
                   {25, 1}},
        StreamCase{"H264OpenGopNtsc",
                   "open.h264",
                   "30000/1001",
                   20,
                   "-preset veryfast -bf 3 -g 60 -x264-params open-gop=1",
                   {30000, 1001}},
        StreamCase{"HevcOpenGop",
                   "open.hevc",
                   "25",
                   60,
                   "-preset ultrafast -x265-params keyint=50:bframes=4:open-gop=1:log-level=error",
                   {25, 1}},
        StreamCase{"HevcClosedGopNtsc",
                   "closed.hevc",
                   "30000/1001",
                   12,
                   "-preset ultrafast -x265-params keyint=60:bframes=3:open-gop=0:log-level=error",
                   {30000, 1001}}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zuvan
