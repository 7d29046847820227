// The length of the open raw stream, read from the player's key-point index.
#include <gtest/gtest.h>

#include "editor/run/raw_duration.h"
#include "engine/player_state.h"
#include "support/test_home.h"

namespace zuvan {
namespace {

// Builds an open raw stream whose shared index reports the given frame count, declared rate and
// completeness.
RawStream stream(const char* path, std::uint64_t frames, std::optional<FrameRate> fps,
                 bool complete) {
  RawStream raw;
  raw.path = path;
  raw.index = std::make_shared<RawIndex>();
  raw.index->data.total_frames = frames;
  raw.index->data.fps = fps;
  raw.index->data.complete = complete;
  return raw;
}

// Worked lengths: 300 frames at 30000/1001 a second last 300 × 1001 / 30000 = 10.01 s, and 250
// frames with no declared rate count at 25 a second, giving 10 s.
TEST(RawStreamDuration, OnlyACompleteIndexOfThisFileGivesALength) {
  struct Case {
    const char* what;
    std::optional<RawStream> open;
    std::optional<double> duration;
  };
  const Case cases[] = {
      {"nothing open", std::nullopt, std::nullopt},
      {"another file", stream("/v/b.h264", 250, FrameRate{25, 1}, true), std::nullopt},
      {"an index still running", stream("/v/a.h264", 250, FrameRate{25, 1}, false), std::nullopt},
      {"a complete index", stream("/v/a.h264", 300, FrameRate{30000, 1001}, true), 10.01},
      {"no declared rate: 25 frames a second", stream("/v/a.h264", 250, std::nullopt, true), 10},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh player with no engine, so only the raw slot set next affects
    // the answer.
    auto player = new_player_state(error("no engine"), {}, testing::unusable_folder(), Settings{});
    player->raw.set(c.open);
    const auto duration = raw_stream_duration(*player, "/v/a.h264");
    // value_or(-1) turns a missing length into −1 on both sides, so "no length" matches only "no
    // length".
    EXPECT_NEAR(duration.value_or(-1), c.duration.value_or(-1), 1e-9) << c.what;
  }
}

}  // namespace
}  // namespace zuvan
