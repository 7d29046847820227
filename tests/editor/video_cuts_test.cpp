// Where a copy of video stored out of order can start and end, from packet listings as ffprobe
// gives them for x264's and x265's defaults.
#include <gtest/gtest.h>

#include "editor/model/video_cuts.h"

namespace zuvan {
namespace {

using Packets = std::vector<VideoPacket>;

// x264's defaults (B-pyramid) around the key frame at 2 s, 25 fps, in stored order.
const Packets kX264 = {
    {1.56, 1.36, false}, {1.48, 1.40, false}, {1.44, 1.44, false}, {1.52, 1.48, false},
    {1.72, 1.52, false}, {1.64, 1.56, false}, {1.60, 1.60, false}, {1.68, 1.64, false},
    {1.88, 1.68, false}, {1.80, 1.72, false}, {1.76, 1.76, false}, {1.84, 1.80, false},
    {1.96, 1.84, false}, {1.92, 1.88, false}, {2.00, 1.92, true},  {2.16, 1.96, false},
    {2.08, 2.00, false}, {2.04, 2.04, false}, {2.12, 2.08, false}, {2.32, 2.12, false}};

// x265's defaults: the key frame at 2 s is followed by pictures that show before it.
const Packets kX265 = {{1.68, 1.60, false}, {1.84, 1.64, false}, {1.76, 1.68, false},
                       {1.72, 1.72, false}, {1.80, 1.76, false}, {2.00, 1.80, true},
                       {1.92, 1.84, false}, {1.88, 1.88, false}, {1.96, 1.92, false},
                       {2.16, 1.96, false}, {2.08, 2.00, false}, {2.04, 2.04, false},
                       {2.12, 2.08, false}};

// Stored as shown, and Matroska's listing without decoding times.
const Packets kInOrder = {{1.88, 1.88, false}, {1.92, 1.92, false}, {1.96, 1.96, false},
                          {2.00, 2.00, true},  {2.04, 2.04, false}, {2.08, 2.08, false}};
const Packets kNoDecodingTimes = {{1.96, std::nullopt, false},
                                  {1.92, std::nullopt, false},
                                  {2.00, std::nullopt, true},
                                  {2.16, std::nullopt, false}};

TEST(VideoCuts, EndsBeforeTheFirstPictureOfWhatFollows) {
  struct Case {
    const char* what;
    const Packets& packets;
    double end;
    std::optional<double> clean;  // the end
    std::optional<double> until;  // the video's decoding time limit, a quarter of the way on
  };
  const Case cases[] = {
      // The key frame at 2.0 and the picture stored after it (2.16) are left out.
      {"x264 at a key frame", kX264, 2.0, 2.0, 1.89},
      // 1.96 is stored before 1.92; both show before 1.98, so the run ends after 1.92.
      {"x264 inside a group", kX264, 1.98, 1.98, 1.89},
      // 1.80 shows before 1.82 but is stored after 1.88, which shows after it: the stretch
      // ends before the picture at 1.76, the first of that group.
      {"x264 where a later picture is stored earlier", kX264, 1.82, 1.76, 1.65},
      // The pictures stored after the key frame that show before it can't end this stretch.
      {"x265 at an open key frame", kX265, 2.0, 1.88, 1.77},
      {"stored as shown", kInOrder, 2.0, 2.0, 1.97},
      {"stored as shown, between pictures", kInOrder, 1.99, 1.99, 1.97},
      {"no decoding times", kNoDecodingTimes, 2.0, 2.0, std::nullopt},
      {"nothing listed after the end", kInOrder, 3.0, std::nullopt, std::nullopt},
      {"nothing listed before the end", kInOrder, 1.0, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto clean = clean_end(c.packets, c.end);
    ASSERT_EQ(clean.has_value(), c.clean.has_value()) << c.what;
    if (!clean) continue;
    EXPECT_NEAR(clean->end, *c.clean, 1e-9) << c.what;
    ASSERT_EQ(clean->video_until.has_value(), c.until.has_value()) << c.what;
    if (c.until) {
      EXPECT_NEAR(*clean->video_until, *c.until, 1e-9) << c.what;
    }
  }
}

TEST(VideoCuts, CountsThePicturesAfterAKeyFrameThatShowBeforeIt) {
  EXPECT_EQ(leading_packets(kX265, 2.0), 3u);
  EXPECT_EQ(leading_packets(kX265, 2.0003), 3u);
  EXPECT_EQ(leading_packets(kX264, 2.0), 0u);
  EXPECT_EQ(leading_packets(kInOrder, 2.0), 0u);
  // A key frame the listing does not hold.
  EXPECT_EQ(leading_packets(kX265, 4.0), 0u);
  EXPECT_EQ(leading_packets(kX265, 1.92), 0u);
}

}  // namespace
}  // namespace zuvan
