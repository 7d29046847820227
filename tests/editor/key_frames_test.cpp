// The key-frame listing's arguments and the reading of ffprobe's packet lines.
#include <gtest/gtest.h>

#include "editor/model/key_frames.h"

namespace zuvan {
namespace {

TEST(KeyFrames, ReadsOnlyKeyFrameLines) {
  struct Case {
    const char* line;
    double start;
    std::optional<double> time;
  };
  const Case cases[] = {
      {"12.345678,K__", 1.4, 10.945678},
      {"12.000000,K_", 0, 12},
      {"  12.5,K_\r", 0, 12.5},
      {"12.3,_", 0, std::nullopt},
      {"12.3,__K", 0, std::nullopt},
      {"12.3,k_", 0, std::nullopt},
      {"N/A,K_", 0, std::nullopt},
      {"inf,K_", 0, std::nullopt},
      {"12.3", 0, std::nullopt},
      {"12.3,", 0, std::nullopt},
      {",K_", 0, std::nullopt},
      {"", 0, std::nullopt},
      {"1e400,K_", 0, std::nullopt},
      // Microsecond precision.
      {"12.3456784,K_", 0, 12.345678},
      {"12.3456786,K_", 0, 12.345679},
      {"-0.5,K_", 0, -0.5},
  };
  for (const auto& c : cases)
    EXPECT_EQ(key_frame_time(c.line, c.start), c.time) << c.line;
}

TEST(KeyFrames, CollectsSortedTimesWithoutNearDuplicates) {
  KeyFrameReader reader(0);
  for (const char* line : {"4.0,K_", "2.0,K_", "2.0004,K_", "3.0,__", "2.0006,K_", "0.0,K_"})
    reader.line(line);
  EXPECT_EQ(reader.take(), (std::vector<double>{0, 2, 2.0006, 4}));
  EXPECT_TRUE(KeyFrameReader(0).take().empty());
}

TEST(KeyFrames, AsksForTheWindowOnTheContainersTimeLine) {
  EXPECT_EQ(key_frame_args(2, 12.5, 72.5, 0),
            (std::vector<std::string>{"-v", "error", "-select_streams", "2", "-read_intervals",
                                      "12.500%72.500", "-show_entries", "packet=pts_time,flags",
                                      "-of", "csv=p=0"}));
  // The container's start is added; a window given backwards or before 0 is mended.
  EXPECT_EQ(key_frame_args(0, -3, 10, 1.4)[5], "1.400%11.400");
  EXPECT_EQ(key_frame_args(0, 20, 10, 0)[5], "20.000%20.000");
}

}  // namespace
}  // namespace zuvan
