// Resume positions across runs of zuvan-headless on the real engine: each run opens the same
// file, and the position it was left at is where the next run starts.
#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "core/numbers.h"
#include "support/headless.h"
#include "support/media.h"
#include "support/temp_dir.h"
#include "support/waits.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;
using testing::HeadlessDriver;
using testing::path_is;

enum class Leave { Close, Kill };

class ResumeAcrossRuns : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testing::make_clip(home / "clip.mp4", 40)); }

  // One run: opens the clip, pauses at `leave_at` (when given) and ends as `leave` says.
  // Gives where the open resumed, or none when it started from the beginning.
  std::optional<double> run(std::optional<double> leave_at, Leave leave = Leave::Close) {
    HeadlessDriver driver(home);
    int id = 0;
    const auto opened = driver.open_when_started(id, clip());
    EXPECT_TRUE(opened.find("ok") != nullptr) << json::to_json(opened);
    const auto ready =
        driver.event("player://ready", [&](const json::Value& p) { return path_is(p, clip()); });
    EXPECT_TRUE(ready);
    std::optional<double> resumed;
    if (ready && ready->find("resumedFrom")->kind() == json::Kind::Float) {
      resumed = ready->find("resumedFrom")->as_float();
    }
    if (leave_at) {
      const std::string at = numbers::plain_decimal(*leave_at);
      EXPECT_TRUE(driver.call(++id, "mpv_command", R"({"args":["set","pause","yes"]})").find("ok"));
      EXPECT_TRUE(
          driver.call(++id, "mpv_command", R"({"args":["seek",")" + at + R"(","absolute+exact"]})")
              .find("ok"));
      double now = -1;
      testing::wait_until(
          [&] {
            return std::abs((now = testing::number_or(driver.prop(++id, "time-pos"), -1)) -
                            *leave_at) <= 0.1;
          },
          testing::kStuckLimit, 50ms);
      EXPECT_NEAR(now, *leave_at, 0.1);
    }
    if (leave == Leave::Kill) {
      ::kill(driver.process().pid(), SIGKILL);
      EXPECT_EQ(driver.process().wait(testing::kStuckLimit), 128 + SIGKILL);
    } else {
      driver.process().close_input();
      EXPECT_EQ(driver.process().wait(testing::kStuckLimit), 0);
    }
    return resumed;
  }

  std::string clip() const { return (home / "clip.mp4").string(); }

  testing::TempDir home;
};

TEST_F(ResumeAcrossRuns, EachRunResumesWhereTheRunBeforeLeft) {
  EXPECT_FALSE(run(12));
  EXPECT_NEAR(run(18).value_or(-1), 12, 0.5);
  EXPECT_NEAR(run(std::nullopt).value_or(-1), 18, 0.5);
}

TEST_F(ResumeAcrossRuns, AKilledRunKeepsThePositionOfTheRunBefore) {
  EXPECT_FALSE(run(20));
  EXPECT_NEAR(run(30, Leave::Kill).value_or(-1), 20, 0.5);
  EXPECT_NEAR(run(std::nullopt).value_or(-1), 20, 0.5);
}

// The subtitle track shown now (the snapshot's "sid"), as text: a number, or "no".
std::string shown_subtitle(HeadlessDriver& driver, int& id) {
  const json::Value sid = driver.prop(++id, "sid");
  if (sid.kind() == json::Kind::String) return sid.as_string();
  if (sid.is_number()) return numbers::plain_decimal(sid.number_as_double());
  return json::to_json(sid);
}

// A clip of `seconds` at `out` with a subtitle track of `line` inside, the one shown by
// default; only the track inside the file counts (its source beside it would be loaded too).
void make_clip_with_default_subtitle(const std::filesystem::path& out, int seconds,
                                     const std::string& line) {
  const auto made = out.parent_path() / ("made-" + out.filename().string());
  ASSERT_TRUE(testing::make_clip_with_subtitle(made, seconds, line));
  ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -y -i '" + made.string() +
                         "' -map 0 -c copy -disposition:s:0 default '" + out.string() + "'")
                            .c_str()),
            0);
  std::filesystem::remove(out.parent_path() / (made.stem().string() + "-subtitle.srt"));
}

// A subtitle file dropped on a video with a track of its own is not there when the video is
// opened again: the next run shows the video's own track (its default), not none.
TEST(ResumeAcrossRunsWithSubtitles, ADroppedSubtitleFileGivesWayToTheFilesOwnTrack) {
  testing::TempDir home;
  const std::string clip = (home / "clip.mkv").string();
  make_clip_with_default_subtitle(clip, 40, "Own line");
  std::filesystem::create_directories(home / "dropped");
  const std::string extra = (home / "dropped" / "extra.srt").string();
  std::ofstream(extra) << "1\n"
                       << testing::srt_time(0) << " --> " << testing::srt_time(39000)
                       << "\nDropped line\n";

  // Each run opens the clip; the first adds the dropped file and leaves the clip at 12 s.
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first ? "the run that drops the file" : "the next run");
    HeadlessDriver driver(home);
    int id = 0;
    ASSERT_TRUE(driver.open_when_started(id, clip).find("ok"));
    const auto ready =
        driver.event("player://ready", [&](const json::Value& p) { return path_is(p, clip); });
    ASSERT_TRUE(ready);
    if (first) {
      // The engine chooses the file's default track after the file is ready ("auto" until then),
      // which a busy machine may not have let it do yet.
      std::string shown;
      EXPECT_TRUE(testing::wait_until([&] { return (shown = shown_subtitle(driver, id)) == "1"; },
                                      testing::kStuckLimit, 50ms))
          << "shown: " << shown;
      ASSERT_TRUE(driver.call(++id, "add_subtitle", R"({"path":")" + extra + R"("})").find("ok"));
      EXPECT_TRUE(testing::wait_until([&] { return shown_subtitle(driver, id) == "2"; },
                                      testing::kStuckLimit, 50ms));
      EXPECT_TRUE(driver.call(++id, "mpv_command", R"({"args":["set","pause","yes"]})").find("ok"));
      EXPECT_TRUE(driver.call(++id, "mpv_command", R"({"args":["seek","12","absolute+exact"]})")
                      .find("ok"));
      EXPECT_TRUE(testing::wait_until(
          [&] {
            return std::abs(testing::number_or(driver.prop(++id, "time-pos"), -1) - 12) <= 0.1;
          },
          testing::kStuckLimit, 50ms));
    } else {
      // Resumed where the first run left, with the clip's own track.
      EXPECT_NEAR(testing::number_or(*ready->find("resumedFrom"), -1), 12, 0.5);
      std::string shown;
      EXPECT_TRUE(testing::wait_until([&] { return (shown = shown_subtitle(driver, id)) == "1"; },
                                      testing::kStuckLimit, 50ms))
          << "shown: " << shown;
    }
    EXPECT_EQ(driver.close(), 0);
  }
}

// Whether the subtitles are hidden (the snapshot's "sub-visibility" false).
bool subtitles_hidden(HeadlessDriver& driver, int& id) {
  const json::Value visible = driver.prop(++id, "sub-visibility");
  return visible.kind() == json::Kind::Bool && !visible.as_bool();
}

// Subtitles turned off, in the menu (track "no") or by hiding them (V), stay so when the video
// is opened again in the next run; another video then still opens with its subtitles shown.
TEST(ResumeAcrossRunsWithSubtitles, SubtitlesTurnedOffStayOffAtTheNextOpen) {
  struct Case {
    const char* how;
    const char* command;  // the page's engine command
  };
  const Case cases[] = {
      {"Off in the menu", R"({"args":["set","sid","no"]})"},
      {"hidden", R"({"args":["set","sub-visibility","no"]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    testing::TempDir home;
    const std::string clip = (home / "clip.mkv").string();
    const std::string other = (home / "other.mkv").string();
    make_clip_with_default_subtitle(clip, 40, "Line");
    make_clip_with_default_subtitle(other, 10, "Other line");
    const auto off = [&](HeadlessDriver& driver, int& id) {
      return shown_subtitle(driver, id) == "no" || subtitles_hidden(driver, id);
    };
    for (const bool first : {true, false}) {
      SCOPED_TRACE(first ? "the run that turns them off" : "the next run");
      HeadlessDriver driver(home);
      int id = 0;
      ASSERT_TRUE(driver.open_when_started(id, clip).find("ok"));
      ASSERT_TRUE(
          driver.event("player://ready", [&](const json::Value& p) { return path_is(p, clip); }));
      if (first) {
        EXPECT_TRUE(testing::wait_until([&] { return shown_subtitle(driver, id) == "1"; },
                                        testing::kStuckLimit, 50ms));
        EXPECT_FALSE(subtitles_hidden(driver, id));
        ASSERT_TRUE(
            driver.call(++id, "mpv_command", R"({"args":["set","pause","yes"]})").find("ok"));
        ASSERT_TRUE(driver.call(++id, "mpv_command", c.command).find("ok"));
        ASSERT_TRUE(driver.call(++id, "mpv_command", R"({"args":["seek","12","absolute+exact"]})")
                        .find("ok"));
        EXPECT_TRUE(testing::wait_until(
            [&] {
              return off(driver, id) &&
                     std::abs(testing::number_or(driver.prop(++id, "time-pos"), -1) - 12) <= 0.1;
            },
            testing::kStuckLimit, 50ms));
      } else {
        EXPECT_TRUE(
            testing::wait_until([&] { return off(driver, id); }, testing::kStuckLimit, 50ms))
            << "shown: " << shown_subtitle(driver, id)
            << ", hidden: " << subtitles_hidden(driver, id);
        // Another video, with no choice of its own kept, shows its subtitles.
        ASSERT_TRUE(
            driver.call(++id, "open_file", R"({"path":)" + json::to_string_literal(other) + "}")
                .find("ok"));
        ASSERT_TRUE(driver.event("player://ready",
                                 [&](const json::Value& p) { return path_is(p, other); }));
        EXPECT_TRUE(testing::wait_until(
            [&] { return shown_subtitle(driver, id) == "1" && !subtitles_hidden(driver, id); },
            testing::kStuckLimit, 50ms));
      }
      EXPECT_EQ(driver.close(), 0);
    }
  }
}

}  // namespace
}  // namespace zuvan
