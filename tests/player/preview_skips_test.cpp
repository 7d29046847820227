// The editor preview's jumps past removed parts: where a position jumps to, the parts as the
// page's command keeps them, and the whole player on the real engine playing across a part of
// its file, which it never shows a picture of, not while paused, and not a part of another file.
#include "player/preview_skips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/engine_calls.h"
#include "engine/player_state.h"
#include "player/player_commands.h"
#include "support/media.h"
#include "support/player.h"
#include "support/waits.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;
using Parts = std::vector<std::array<double, 2>>;

TEST(PreviewSkipTarget, JumpsWhenAPartBeginsWithinReach) {
  const Parts parts = {{6, 12}, {20, 25}, {28, 40}};
  constexpr double kFrame = 1.0 / 30;
  struct Case {
    double position, ahead;
    std::optional<double> duration, target;
  };
  const Case cases[] = {
      // Looking a frame ahead: two frames before the part the next picture is still kept.
      {5.9333, kFrame, 60, std::nullopt},
      // The last kept picture: the next one is the part's first.
      {5.9667, kFrame, 60, 12},
      {5.9333, 2 * kFrame, 60, 12},  // looking two frames ahead
      {5.989, 0.01, 60, 12},         // within 2 ms of the part
      {5.97, 0.02, 60, std::nullopt},
      {6, kFrame, 60, 12},      // in the part
      {11.94, kFrame, 60, 12},  // before its last 50 ms
      {11.96, kFrame, 60, std::nullopt},
      {12, kFrame, 60, std::nullopt},
      {19.99, kFrame, 60, 25},  // the next part
      {5.8, 0.2, 60, 12},       // a long reach meets the part sooner
      {27.99, kFrame, 30, 30},  // a part past the end jumps to the end
      {27.99, kFrame, std::nullopt, 40},
      {45, kFrame, 60, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(preview_skip_target(parts, c.position, c.ahead, c.duration), c.target)
        << c.position << " + " << c.ahead;
  }
  EXPECT_EQ(preview_skip_target({}, 6, kFrame, 60), std::nullopt);
}

TEST(PreviewPartWithin, APartWithinReachEitherSideOrHoldingThePosition) {
  const Parts parts = {{6, 12}, {20, 25}};
  struct Case {
    double position;
    bool near;
  };
  const Case cases[] = {
      {4.9, false}, {5, true},    // a part ahead, its start just out of reach and in it
      {9, true},                  // in a part
      {12.9, true}, {13, false},  // a part behind, its last pictures in reach and just out of it
      {19.5, true},               // between two parts, the second in reach
      {25.9, true}, {30, false},  // after the last
  };
  for (const Case& c : cases) {
    EXPECT_EQ(preview_part_within(parts, c.position, 1), c.near) << c.position;
  }
  EXPECT_FALSE(preview_part_within({}, 6, 1));
}

// A clip of 8 s at 25 pictures a second, opened paused by the whole player on the real engine.
class PreviewSkipsOnTheEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::make_clip(media / "clip.mp4", 8));
    player.emplace((media / "clip.mp4").string());
    ASSERT_TRUE(player->recorder.wait_for("player://ready"));
    ASSERT_TRUE(run_player_command(state(), {"set", "pause", "yes"}).ok());
  }

  const std::shared_ptr<PlayerState>& state() { return player->state; }

  Answer skip(const std::string& path, const std::string& parts) {
    return player->command("edit_preview_skips", R"({"path": ")" + path + R"(", "parts": )" +
                                                     parts + R"(, "muted": []})");
  }

  std::string clip() { return (media / "clip.mp4").string(); }

  std::optional<double> position() {
    return state()->props.with([](const PropertyCache& props) { return props.time_pos(); });
  }

  // Seeks exactly to `at` (a time of a picture: a multiple of 40 ms) and waits until the engine
  // shows it.
  void seek_to(double at) {
    ASSERT_TRUE(run_player_command(state(), {"seek", std::to_string(at), "absolute+exact"}).ok());
    ASSERT_TRUE(testing::wait_until([&] {
      const auto now = position();
      return !state()->seek_started.copy() && now && std::abs(*now - at) < 0.02;
    })) << "at "
        << position().value_or(-1) << (state()->seek_started.copy() ? ", settling" : "");
  }

  // Plays from `from` until the position reaches `until`; every position the engine reports
  // on the way, as the player keeps them (read far more often than pictures come).
  std::vector<double> play(double from, double until) {
    seek_to(from);
    std::vector<double> seen;
    EXPECT_TRUE(run_player_command(state(), {"set", "pause", "no"}).ok());
    EXPECT_TRUE(testing::wait_until(
        [&] {
          const auto now = position();
          if (now && (seen.empty() || seen.back() != *now)) seen.push_back(*now);
          return now && *now >= until;
        },
        testing::kStuckLimit, 1ms));
    EXPECT_TRUE(run_player_command(state(), {"set", "pause", "yes"}).ok());
    wait_paused();
    return seen;
  }

  // Waits until the player knows that the engine is paused (it skips only while it plays).
  void wait_paused() {
    EXPECT_TRUE(testing::wait_until([&] {
      return state()->props.with([](const PropertyCache& props) { return props.paused(); });
    }));
  }

  static int inside(const std::vector<double>& seen, double from, double to) {
    int count = 0;
    for (double at : seen)
      count += at >= from && at < to ? 1 : 0;
    return count;
  }

  testing::TempDir media;
  std::optional<testing::TestPlayer> player;
};

TEST_F(PreviewSkipsOnTheEngine, PlaysOnFromTheLastKeptPictureToThePartsEnd) {
  // Without parts of this file the pictures of the stretch are seen: the reading misses none.
  for (const auto& [path, parts] : {std::pair{clip(), "[]"}, {"/nowhere/other.mp4", "[[2, 3]]"}}) {
    ASSERT_TRUE(skip(path, parts).ok());
    EXPECT_GT(inside(play(1.6, 3.6), 2, 3), 10) << path << " " << parts;
  }

  ASSERT_TRUE(skip(clip(), "[[2, 3], [5, 6]]").ok());
  const std::vector<double> seen = play(1.6, 3.6);
  EXPECT_EQ(inside(seen, 2, 3), 0) << ::testing::PrintToString(seen);
  // Up to pictures shortly before the part (the jump goes a frame or two ahead, and the reading
  // may miss a few on a busy machine), then at its end.
  const auto landed = std::ranges::find_if(seen, [](double at) { return at >= 2; });
  ASSERT_NE(landed, seen.begin());
  EXPECT_GE(*std::prev(landed), 2 - 0.5) << ::testing::PrintToString(seen);
  ASSERT_NE(landed, seen.end());
  EXPECT_NEAR(*landed, 3, 0.05) << ::testing::PrintToString(seen);

  // Paused, a seek into a part stays there.
  seek_to(5.6);
  EXPECT_NEAR(position().value_or(-1), 5.6, 0.02);
  EXPECT_EQ(player->recorder.named("player://command-error").size(), 0u);
}

// A part that runs to the file's end ends the preview on the last kept picture before it,
// paused, with none of the part's pictures shown, the file's last one included.
TEST_F(PreviewSkipsOnTheEngine, APartToTheEndEndsOnTheLastKeptPicture) {
  for (const char* parts : {"[[6, 8]]", "[[6, 100]]"}) {
    SCOPED_TRACE(parts);
    ASSERT_TRUE(skip(clip(), parts).ok());
    seek_to(5);
    ASSERT_TRUE(run_player_command(state(), {"set", "pause", "no"}).ok());
    std::vector<double> seen;
    const auto ended = [&] {
      return state()->props.with([](const PropertyCache& props) { return props.paused(); }) &&
             !state()->seek_started.copy();
    };
    ASSERT_TRUE(testing::wait_until([&] { return position().value_or(0) > 5.1; }));
    EXPECT_TRUE(testing::wait_until(
        [&] {
          const auto now = position();
          if (now && (seen.empty() || seen.back() != *now)) seen.push_back(*now);
          return ended();
        },
        testing::kStuckLimit, 1ms));
    EXPECT_EQ(inside(seen, 6, 8.1), 0) << ::testing::PrintToString(seen);
    EXPECT_NEAR(position().value_or(-1), 6 - 0.04, 0.02) << ::testing::PrintToString(seen);
  }
  EXPECT_EQ(player->recorder.named("player://command-error").size(), 0u);
}

// While the clip plays, a seek into a part, absolute or relative, shows none of its pictures:
// it lands at the part's end.
TEST_F(PreviewSkipsOnTheEngine, ASeekIntoAPartWhilePlayingLandsAtItsEnd) {
  ASSERT_TRUE(skip(clip(), "[[2, 3], [5, 6]]").ok());
  seek_to(0.4);
  ASSERT_TRUE(run_player_command(state(), {"set", "pause", "no"}).ok());
  ASSERT_TRUE(testing::wait_until([&] { return position().value_or(0) > 0.6; }));
  // Absolute and relative, each into a part: none of its pictures is shown on the way.
  const std::vector<std::pair<std::vector<std::string>, double>> seeks = {
      {{"seek", "2.4", "absolute+exact"}, 3},
      {{"seek", "1.5", "relative+exact"}, 6},
  };
  for (const auto& [seek, end] : seeks) {
    SCOPED_TRACE(seek[1] + " " + seek[2]);
    const std::optional<double> from = position();
    ASSERT_TRUE(run_player_command(state(), seek).ok());
    std::vector<double> seen;
    EXPECT_TRUE(testing::wait_until(
        [&] {
          const auto now = position();
          if (now && now != from && (seen.empty() || seen.back() != *now)) seen.push_back(*now);
          return now && *now >= end + 0.2;
        },
        testing::kStuckLimit, 1ms));
    EXPECT_EQ(inside(seen, end - 1, end), 0) << ::testing::PrintToString(seen);
    if (seek[2] == "relative+exact") break;
    // The next seek counts from this part's end.
    ASSERT_TRUE(run_player_command(state(), {"set", "pause", "yes"}).ok());
    seek_to(3.6);
    ASSERT_TRUE(run_player_command(state(), {"set", "pause", "no"}).ok());
    ASSERT_TRUE(testing::wait_until([&] { return position().value_or(0) > 3.7; }));
  }
  EXPECT_EQ(player->recorder.named("player://command-error").size(), 0u);
}

// Paused inside a part, the picture stays there; playback started there starts at the part's
// end, with none of its pictures first.
TEST_F(PreviewSkipsOnTheEngine, PlayStartedInsideAPartStartsAtItsEnd) {
  ASSERT_TRUE(skip(clip(), "[[2, 3], [5, 6]]").ok());
  wait_paused();
  seek_to(5.2);
  EXPECT_NEAR(position().value_or(-1), 5.2, 0.02);
  const std::optional<double> paused_at = position();
  const std::size_t reported = player->recorder.named("player://prop").size();
  ASSERT_TRUE(run_player_command(state(), {"set", "pause", "no"}).ok());
  std::vector<double> seen;
  EXPECT_TRUE(testing::wait_until(
      [&] {
        const auto now = position();
        if (now && now != paused_at && (seen.empty() || seen.back() != *now)) seen.push_back(*now);
        return now && *now >= 6.4;
      },
      testing::kStuckLimit, 1ms));
  EXPECT_EQ(inside(seen, 5, 6), 0) << ::testing::PrintToString(seen);
  // The engine plays only from the part's end: while it still stood inside the part, it would
  // put up the part's next picture before it took the seek.
  std::vector<std::string> order;  // the reports of the position and the pause, in their order
  const auto props = player->recorder.named("player://prop");
  for (std::size_t i = reported; i < props.size(); ++i) {
    const json::Value prop = props[i].value();
    const json::Value* name = prop.find("name");
    const json::Value* value = prop.find("value");
    if (name == nullptr || value == nullptr) continue;
    if (name->as_string() == "pause") order.push_back(value->as_bool() ? "paused" : "playing");
    if (name->as_string() == "time-pos" && value->is_number()) {
      order.push_back(value->number_as_double() < 6 - 0.05 ? "inside" : "at the end");
    }
  }
  const auto playing = std::ranges::find(order, std::string("playing"));
  ASSERT_NE(playing, order.end()) << ::testing::PrintToString(order);
  EXPECT_TRUE(std::find(order.begin(), playing, std::string("at the end")) != playing)
      << ::testing::PrintToString(order);
  EXPECT_EQ(player->recorder.named("player://command-error").size(), 0u);
}

// The sound of a muted stretch is silenced by the player itself as the engine reports the
// position: from the stretch's first picture to its last, and let through again after it.
TEST_F(PreviewSkipsOnTheEngine, TheSoundIsSilencedInsideAMutedStretchAsItPlays) {
  ASSERT_TRUE(player->command("edit_preview", R"({"on": true})").ok());
  ASSERT_TRUE(player
                  ->command("edit_preview_skips",
                            R"({"path": ")" + clip() + R"(", "parts": [], "muted": [[2, 3]]})")
                  .ok());
  seek_to(1.6);
  std::vector<std::pair<double, bool>> seen;  // each position with the switch as it was then
  ASSERT_TRUE(run_player_command(state(), {"set", "pause", "no"}).ok());
  EXPECT_TRUE(testing::wait_until(
      [&] {
        const auto now = position();
        if (now && (seen.empty() || seen.back().first != *now)) {
          seen.emplace_back(*now, state()->edit_preview_muted.load());
        }
        return now && *now >= 3.6;
      },
      testing::kStuckLimit, 1ms));
  ASSERT_TRUE(run_player_command(state(), {"set", "pause", "yes"}).ok());
  // The switch follows each position within a picture (40 ms) of the stretch's ends.
  std::vector<double> wrong;
  for (const auto& [at, muted] : seen) {
    const bool inside = at >= 2.04 && at < 2.96, outside = at < 1.96 || at >= 3.04;
    if ((inside && !muted) || (outside && muted)) wrong.push_back(at);
  }
  EXPECT_GT(seen.size(), 20u);
  EXPECT_EQ(wrong, std::vector<double>{}) << ::testing::PrintToString(seen);

  // Given or taken while the position is inside, a stretch silences the sound or lets it
  // through at once.
  seek_to(2.4);
  for (const bool muted : {true, false, true}) {
    ASSERT_TRUE(player
                    ->command("edit_preview_skips", R"({"path": ")" + clip() +
                                                        R"(", "parts": [], "muted": )" +
                                                        (muted ? "[[2, 3]]" : "[]") + "}")
                    .ok());
    EXPECT_EQ(state()->edit_preview_muted.load(), muted);
  }
  // Leaving the preview lets it through.
  ASSERT_TRUE(player->command("edit_preview", R"({"on": false})").ok());
  EXPECT_FALSE(state()->edit_preview_muted.load());
  EXPECT_EQ(player->recorder.named("player://command-error").size(), 0u);
}

// A picture may belong to a part only while the parts' file is open and its position near one.
TEST_F(PreviewSkipsOnTheEngine, APartIsNearOnlyInItsOwnFileNearThePosition) {
  seek_to(1);
  EXPECT_FALSE(near_preview_part(*state()));
  struct Case {
    std::string path, parts;
    bool near;
  };
  const Case cases[] = {
      {clip(), "[[5, 6]]", false},
      {clip(), "[[1.8, 3]]", true},
      {clip(), "[[0.5, 0.8], [5, 6]]", true},
      {"/nowhere/other.mp4", "[[0.5, 3]]", false},
      {clip(), "[]", false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(skip(c.path, c.parts).ok());
    EXPECT_EQ(near_preview_part(*state()), c.near) << c.path << " " << c.parts;
  }
}

TEST_F(PreviewSkipsOnTheEngine, TheCommandKeepsThePartsInOrderJoined) {
  ASSERT_TRUE(skip(clip(), "[[20, 25], [6, 12], [10, 14], [3, 3], [8, 2], [25, 26]]").ok());
  EXPECT_EQ(state()->preview_skips.copy().path, clip());
  EXPECT_EQ(state()->preview_skips.copy().parts, (Parts{{6, 14}, {20, 26}}));
  ASSERT_TRUE(skip(clip(), "[]").ok());
  EXPECT_TRUE(state()->preview_skips.copy().parts.empty());
}

}  // namespace
}  // namespace zuvan
