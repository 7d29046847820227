// The picture on the real engine (null outputs): the page's brightness and contrast reach the
// video filter chain, deinterlacing acts on the frames its mode says, and the page is told
// the mode in force.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/json_writer.h"
#include "core/numbers.h"
#include "engine/engine_calls.h"
#include "player/open_file.h"
#include "player/player_commands.h"
#include "support/engine.h"
#include "support/media.h"
#include "support/player.h"
#include "support/waits.h"

namespace zuvan {
namespace {

using testing::RecordedEvent;
using testing::TestPlayer;

// The value of a "player://prop" event for `name`, or nothing when it is another event.
std::optional<json::Value> prop_value(const RecordedEvent& e, const char* name) {
  const auto v = e.value();
  const json::Value* n = v.find("name");
  const json::Value* value = v.find("value");
  if (n == nullptr || n->kind() != json::Kind::String || n->as_string() != name ||
      value == nullptr) {
    return std::nullopt;
  }
  return *value;
}

class PictureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    media_ = new testing::TempDir();
    ASSERT_TRUE(testing::make_clip(*media_ / "progressive.mp4", 30));
    ASSERT_TRUE(testing::make_clip(*media_ / "other.mp4", 30));
    // Coded as interlaced fields: every frame is marked interlaced, top field first.
    ASSERT_TRUE(
        testing::make_clip(*media_ / "interlaced.mp4", 30, "-flags +ildct+ilme -vf setfield=tff"));
  }
  static void TearDownTestSuite() { delete media_; }
  static std::string media(const char* name) { return (*media_ / name).string(); }

  static void open(TestPlayer& player, const char* name) {
    player.recorder.clear();
    ASSERT_TRUE(load_file(player.state, media(name), false).ok());
    ASSERT_TRUE(player.recorder.wait_for("player://ready"));
  }

  static void send(TestPlayer& player, std::vector<std::string> args) {
    const Status s = run_player_command(player.state, args);
    ASSERT_TRUE(s.ok()) << s.error();
  }

  // The deinterlacing mode in the property cache (the snapshot's), as JSON.
  static std::string cached_mode(TestPlayer& player) {
    return json::to_json(player.state->props.with([](auto& p) { return p.get("deinterlace"); }));
  }

  // Waits for the event that tells the page the deinterlacing mode, then checks the cache.
  static void expect_told(TestPlayer& player, const char* mode) {
    EXPECT_TRUE(player.recorder.wait_for("player://prop", [&](const RecordedEvent& e) {
      return prop_value(e, "deinterlace") == json::Value::string(mode);
    })) << mode;
    EXPECT_EQ(cached_mode(player), std::string("\"") + mode + "\"");
  }

  static testing::TempDir* media_;
};
testing::TempDir* PictureTest::media_ = nullptr;

TEST_F(PictureTest, BrightnessAndContrastFollowIntoTheVideoFilterChain) {
  TestPlayer player;
  open(player, "progressive.mp4");
  const auto& engine = *player.state->engine;
  const auto vf = [&] { return engine_get_property_string(engine, "vf").value_or("<none>"); };
  struct Case {
    const char* brightness;
    const char* contrast;
    const char* eq;  // the "eq" graph the chain holds, or null for none
  };
  const Case cases[] = {
      {"30", "0", "eq=brightness=0.3:contrast=1"},
      {"30", "-20", "eq=brightness=0.3:contrast=0.8"},
      {"-100", "100", "eq=brightness=-1:contrast=2"},
      {"0", "0", nullptr},
  };
  for (const auto& c : cases) {
    send(player, {"set", "brightness", c.brightness});
    send(player, {"set", "contrast", c.contrast});
    EXPECT_TRUE(testing::wait_until([&] {
      const std::string chain = vf();
      return c.eq != nullptr ? chain.find(c.eq) != std::string::npos
                             : chain.find("zuvan-eq") == std::string::npos;
    })) << c.brightness
        << " " << c.contrast << ": " << vf();
    // The deinterlacer stays, and the page reads the levels as the engine's properties.
    EXPECT_NE(vf().find("zuvan-deint"), std::string::npos) << vf();
    const double level = numbers::parse_double(c.brightness).value();
    EXPECT_TRUE(testing::wait_until([&] {
      return player.state->props.with([](auto& p) { return p.get("brightness"); })
                 .number_as_double() == level;
    }));
  }

  // Opening another file puts the levels back, and the chain with them.
  send(player, {"set", "brightness", "40"});
  ASSERT_TRUE(testing::wait_until([&] { return vf().find("zuvan-eq") != std::string::npos; }));
  open(player, "other.mp4");
  EXPECT_TRUE(testing::wait_until([&] { return vf().find("zuvan-eq") == std::string::npos; }))
      << vf();
}

// Paused, each frame step shows the next picture: a deinterlaced 25 fps clip gives one for each
// field (0.02 s apart), untouched frames one for each frame (0.04 s apart).
TEST_F(PictureTest, DeinterlacingActsOnTheFramesItsModeNames) {
  struct Case {
    const char* mode;
    double progressive;  // seconds from picture to picture of the progressive clip
    double interlaced;   // of the interlaced clip
  };
  const Case cases[] = {
      {"auto", 0.04, 0.02},
      {"yes", 0.02, 0.02},
      {"no", 0.04, 0.04},
      {"auto", 0.04, 0.02},
  };
  for (const char* clip : {"progressive.mp4", "interlaced.mp4"}) {
    TestPlayer player;
    open(player, clip);
    const auto& engine = *player.state->engine;
    const auto position = [&] { return testing::property_number(engine, "time-pos"); };
    send(player, {"set", "pause", "yes"});
    // One step on; the position it shows.
    const auto step = [&] {
      const auto before = position();
      send(player, {"frame-step"});
      EXPECT_TRUE(testing::wait_until([&] { return position() != before; }));
      return position().value_or(0);
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(clip) + " " + c.mode);
      send(player, {"set", "deinterlace", c.mode});
      ASSERT_TRUE(testing::wait_until(
          [&] { return cached_mode(player) == std::string("\"") + c.mode + "\""; }));
      // From a picture made with this mode, found by an exact seek, two steps on.
      const double start = std::floor(position().value_or(0)) + 1;
      send(player, {"seek", numbers::plain_decimal(start), "absolute+exact"});
      ASSERT_TRUE(testing::wait_until([&] {
        return std::fabs(position().value_or(-1) - start) < 0.001 &&
               engine_get_property_string(engine, "seeking") == "no";
      }));
      const double first = step();
      const double second = step();
      const double expected = clip == std::string("progressive.mp4") ? c.progressive : c.interlaced;
      EXPECT_NEAR(first - start, expected, 0.005) << start << " then " << first;
      EXPECT_NEAR(second - first, expected, 0.005) << first << " then " << second;
    }
  }
}

// "auto" has the deinterlacer work only for a file that shows interlaced frames: for a
// progressive one it stands in the engine's chain disabled ("!"). Each file starts afresh,
// also one that follows a file of the same kind; "yes" deinterlaces every file. The page
// reads "auto" throughout.
TEST_F(PictureTest, AutoDeinterlacesOnlyFilesWithInterlacedFrames) {
  TestPlayer player;
  const auto& engine = *player.state->engine;
  // The video output stays between files, as the window's does: the frames' interlaced flag
  // then changes only where the two files differ.
  ASSERT_TRUE(engine_command(engine, {"set", "force-window", "yes"}).ok());
  const auto deinterlacer = [&] {
    const std::string vf = engine_get_property_string(engine, "vf").value_or("");
    if (vf.find("@zuvan-deint:!lavfi") != std::string::npos) return std::string("disabled");
    if (vf.find("deint=all") != std::string::npos) return std::string("every frame");
    if (vf.find("@zuvan-deint:lavfi") != std::string::npos) return std::string("interlaced");
    return "none: " + vf;
  };
  struct Case {
    const char* clip;
    const char* mode;  // set after the open; null: the file's own "auto"
    const char* chain;
  };
  const Case cases[] = {
      {"progressive.mp4", nullptr, "disabled"},
      {"interlaced.mp4", nullptr, "interlaced"},
      {"interlaced.mp4", nullptr, "interlaced"},
      {"progressive.mp4", nullptr, "disabled"},
      {"other.mp4", nullptr, "disabled"},
      {"progressive.mp4", "yes", "every frame"},
      {"progressive.mp4", "auto", "disabled"},
      {"interlaced.mp4", "yes", "every frame"},
      {"interlaced.mp4", "auto", "interlaced"},
      // The last file's frames were shown interlaced: the next one's first frame, marked the
      // same, changes no flag.
      {"interlaced.mp4", "no", "none: "},
      {"interlaced.mp4", nullptr, "interlaced"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.clip) + " " + (c.mode != nullptr ? c.mode : "opened"));
    open(player, c.clip);
    if (c.mode != nullptr) send(player, {"set", "deinterlace", c.mode});
    EXPECT_TRUE(testing::wait_until([&] { return deinterlacer() == c.chain; })) << deinterlacer();
    // Playing on changes nothing.
    const auto at = testing::property_number(engine, "time-pos").value_or(0);
    ASSERT_TRUE(testing::wait_until(
        [&] { return testing::property_number(engine, "time-pos").value_or(0) > at + 0.2; }));
    EXPECT_EQ(deinterlacer(), c.chain);
    EXPECT_EQ(cached_mode(player),
              std::string("\"") + (c.mode != nullptr ? c.mode : "auto") + "\"");
  }
}

TEST_F(PictureTest, ThePageIsToldTheDeinterlacingModeInForce) {
  TestPlayer player;
  open(player, "progressive.mp4");
  EXPECT_EQ(cached_mode(player), "\"auto\"");
  for (const char* mode : {"yes", "no", "auto", "yes"}) {
    player.recorder.clear();
    send(player, {"set", "deinterlace", mode});
    expect_told(player, mode);
  }
  // Each file starts with "auto" again, and the page hears of it.
  player.recorder.clear();
  ASSERT_TRUE(load_file(player.state, media("other.mp4"), false).ok());
  expect_told(player, "auto");
}

}  // namespace
}  // namespace zuvan
