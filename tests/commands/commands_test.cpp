// The page's commands on the real engine (null outputs) with the headless shell.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>

#include "core/numbers.h"
#include "engine/engine_calls.h"
#include "engine/engine_options.h"
#include "settings/settings.h"
#include "support/media.h"
#include "support/player.h"
#include "support/waits.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;
using testing::RecordedEvent;
using testing::TestPlayer;

// One clip serves the whole suite: it is made in SetUpTestSuite inside a directory held by a
// static pointer, and deleted with it in TearDownTestSuite.
class Commands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    media_ = new testing::TempDir();
    ASSERT_TRUE(testing::make_clip(*media_ / "clip.mp4", 30));
  }
  static void TearDownTestSuite() { delete media_; }
  static std::string clip() { return (*media_ / "clip.mp4").string(); }
  static testing::TempDir* media_;
};
testing::TempDir* Commands::media_ = nullptr;

// Keys in the object's own order, so comparing lists checks the order as well as the set.
std::vector<std::string> keys_of(const json::Value& object) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : object.members())
    keys.push_back(k);
  return keys;
}

// Fails the test on an error answer and gives a default Value when nothing parses.
json::Value parsed(const Answer& a) {
  EXPECT_TRUE(a.ok()) << a.error();
  auto v = a.ok() ? json::parse(a.value()) : Result<json::Value>(error("no answer"));
  return v.ok() ? std::move(v).value() : json::Value();
}

TEST_F(Commands, SnapshotAfterAnOpen) {
  TestPlayer player;
  const auto before = parsed(player.command("get_snapshot"));
  // The snapshot's keys in exactly this order.
  EXPECT_EQ(keys_of(before),
            (std::vector<std::string>{"engineError", "warnings", "props", "settings", "lastReady",
                                      "lastError", "opening", "engineVersion", "ffmpegVersion",
                                      "debugBuild", "dataDir", "neighbors", "raw", "mini"}));
  // Before any open there is no last ready file and nothing opening, but the engine version is
  // already a string.
  EXPECT_TRUE(before.find("lastReady")->is_null());
  EXPECT_TRUE(before.find("opening")->is_null());
  EXPECT_EQ(before.find("engineVersion")->kind(), json::Kind::String);

  ASSERT_TRUE(player.command("open_file", R"({"path": ")" + clip() + R"("})").ok());
  ASSERT_TRUE(player.recorder.wait_for("player://ready"));
  const auto after = parsed(player.command("get_snapshot"));
  // After ready, lastReady holds the clip's path and opening is null again.
  EXPECT_EQ(after.find("lastReady")->find("path")->as_string(), clip());
  EXPECT_TRUE(after.find("opening")->is_null());
  EXPECT_EQ(after.find("settings")->find("volume")->as_float(), 100.0);
  EXPECT_EQ(after.find("dataDir")->as_string(), player.data_dir().string());
  EXPECT_FALSE(after.find("mini")->as_bool());
  // Properties in ascending byte order.
  const auto props = keys_of(*after.find("props"));
  EXPECT_TRUE(std::is_sorted(props.begin(), props.end()));
  EXPECT_NE(std::find(props.begin(), props.end(), "duration"), props.end());

  // Once the engine has quit, the snapshot reports no engine or ffmpeg version.
  player.quit();
  const auto stopped = parsed(player.command("get_snapshot"));
  EXPECT_TRUE(stopped.find("engineVersion")->is_null());
  EXPECT_TRUE(stopped.find("ffmpegVersion")->is_null());
}

TEST_F(Commands, SnapshotOfAFailedEngineLoad) {
  testing::TempDir tmp;
  // The state is built by hand from a failed engine load, and run_command_body is called directly,
  // outside any router.
  auto app = std::make_shared<HeadlessApp>(nullptr);
  app->states().player.set(new_player_state(error("could not load x"), {}, tmp.path(), Settings{}));
  app->states().mini.set(std::make_shared<MiniState>());
  const auto a = run_command_body(Call{"get_snapshot", json::Value::object(), app, nullptr});
  const auto s = parsed(a);
  EXPECT_EQ(s.find("engineError")->as_string(), "could not load x");
  // With no engine, props are an empty object and the engine-dependent fields are null.
  EXPECT_EQ(json::to_json(*s.find("props")), "{}");
  for (const char* key : {"engineVersion", "ffmpegVersion", "lastReady", "lastError", "raw"}) {
    EXPECT_TRUE(s.find(key)->is_null()) << key;
  }
}

TEST_F(Commands, SaveSettingsKeepsTheMembersWithCommandsOfTheirOwn) {
  TestPlayer player;
  // Members that have commands of their own are set first, so the test sees save_settings leave
  // them alone.
  player.state->settings.with([](Settings& s) {
    s.night_mode = false;
    s.audio_device = "pulse/kept";
    s.sub_style.preset = "yellow";
  });
  const auto answer = parsed(player.command(
      "save_settings",
      R"({"settings": {"volume": 131.4, "nightMode": true, "audioDevice": "pulse/other",
           "subStyle": {"preset": "large"}, "miniRect": {"x": 1, "y": 2, "width": 400, "height": 225},
           "rememberPosition": false, "hardwareDecoding": false}})"));
  // 131.4 comes back as 130, in both the answer and the file; nightMode, audioDevice and subStyle
  // keep the values set above, and the miniRect sent is not taken either.
  EXPECT_EQ(answer.find("volume")->as_float(), 130.0);
  EXPECT_FALSE(answer.find("nightMode")->as_bool());
  EXPECT_EQ(answer.find("audioDevice")->as_string(), "pulse/kept");
  EXPECT_EQ(answer.find("subStyle")->find("preset")->as_string(), "yellow");
  EXPECT_TRUE(answer.find("miniRect")->is_null());
  const Settings saved = load_settings(player.data_dir());
  EXPECT_EQ(saved.volume, 130);
  EXPECT_EQ(saved.audio_device, "pulse/kept");
  // rememberPosition and hardwareDecoding reach the engine as resume-playback and hwdec set to
  // "no".
  EXPECT_EQ(engine_get_property_string(*player.state->engine, "resume-playback"), "no");
  EXPECT_EQ(engine_get_property_string(*player.state->engine, "hwdec"), "no");
}

TEST_F(Commands, NightModeAndTheEditPreviewShareTheFilterChain) {
  TestPlayer player;
  const auto af = [&] { return engine_get_property_string(*player.state->engine, "af"); };
  const auto night = parsed(player.command("set_night_mode", R"({"on": true})"));
  EXPECT_TRUE(night.find("nightMode")->as_bool());
  EXPECT_TRUE(load_settings(player.data_dir()).night_mode);
  // The night filter sits in the engine's af chain under the label zuvan-night.
  EXPECT_NE(af()->find("zuvan-night"), std::string::npos);

  ASSERT_TRUE(player.command("edit_preview", R"({"on": true})").ok());
  const auto with_both = af();
  // With both on, the night filter comes before the editor's.
  EXPECT_LT(with_both->find("zuvan-night"), with_both->find("zuvan-edit"));
  // The second switch to the same state sends nothing.
  ASSERT_TRUE(player.command("edit_preview", R"({"on": true})").ok());

  // Turning night mode off removes only its own filter; the editor's stays.
  ASSERT_TRUE(player.command("set_night_mode", R"({"on": false})").ok());
  EXPECT_EQ(af()->find("zuvan-night"), std::string::npos);
  EXPECT_NE(af()->find("zuvan-edit"), std::string::npos);
}

TEST_F(Commands, AFailedPreviewSwitchCanBeRetried) {
  TestPlayer player;
  // Every engine command now fails. (The engine is stopped through its own quit: only its
  // event thread may destroy it, as that thread may be waiting on it.)
  ASSERT_TRUE(player.quit());
  EXPECT_EQ(player.command("edit_preview", R"({"on": true})").error(),
            "the playback engine has stopped");
  // The failed switch does not mark the preview as on, so the second request tries the engine
  // again and gets the same error.
  EXPECT_FALSE(player.state->edit_preview_on);
  EXPECT_EQ(player.command("edit_preview", R"({"on": true})").error(),
            "the playback engine has stopped");
}

TEST_F(Commands, SubStyleIsSanitisedAppliedAndSaved) {
  TestPlayer player;
  const auto answer = parsed(player.command(
      "set_sub_style", R"({"style": {"font": "Comic Sans", "color": "#ffe14d", "boxed": true}})"));
  // An unknown font is cleared to an empty string, which the engine gets as sans-serif, and the
  // colour is stored in capitals.
  EXPECT_EQ(answer.find("subStyle")->find("font")->as_string(), "");
  EXPECT_EQ(answer.find("subStyle")->find("color")->as_string(), "#FFE14D");
  EXPECT_EQ(engine_get_property_string(*player.state->engine, "sub-font"), "sans-serif");
  // The engine reports colours with their alpha first.
  EXPECT_EQ(engine_get_property_string(*player.state->engine, "sub-color"), "#FFFFE14D");
  EXPECT_EQ(load_settings(player.data_dir()).sub_style.color, "#FFE14D");
}

// Appends a meter of the sound level to the chain, after the editor's filter (in place of the
// one appended before).
bool add_meter(const EngineApi& engine) {
  (void)engine_command(engine, {"af", "remove", "@meter"});
  // The removal's result is ignored since there is nothing to remove on the first call; the label
  // @meter lets the next call find and replace this filter, whose overall RMS level is published
  // as metadata.
  return engine_command(engine, {"af", "add",
                                 "@meter:lavfi=[astats=metadata=1:reset=1:measure_perchannel=none:"
                                 "measure_overall=RMS_level]"})
      .ok();
}

// The level of the last sound the meter measured, once it has measured some.
std::optional<double> meter_level(const EngineApi& engine) {
  // The engine gives the meter's metadata as a JSON object; anything missing, unparsable or not a
  // string gives no level.
  const auto text = engine_get_property_string(engine, "af-metadata/meter");
  if (!text) return std::nullopt;
  auto parsed = json::parse(*text);
  if (!parsed) return std::nullopt;
  const auto* level = parsed->find("lavfi.astats.Overall.RMS_level");
  if (level == nullptr || level->kind() != json::Kind::String) return std::nullopt;
  // Silence is reported as "-inf", taken as -1000 so that a check such as l < -90 passes.
  if (level->as_string() == "-inf") return -1000.0;
  return numbers::parse_double(level->as_string());
}

TEST_F(Commands, EditPreviewSilencesTheSoundOfMutedStretches) {
  TestPlayer player(clip());
  ASSERT_TRUE(player.recorder.wait_for("player://ready"));
  const EngineApi& engine = *player.state->engine;
  // Waits until the meter, appended anew, measures a level that `wanted` accepts.
  std::optional<double> level;
  // The level is cleared and the meter appended anew on each call, so a reading from before the
  // change cannot satisfy the check.
  const auto reaches = [&](const std::function<bool(double)>& wanted) {
    level.reset();
    return add_meter(engine) && testing::wait_until([&] {
             level = meter_level(engine);
             return level && wanted(*level);
           });
  };
  ASSERT_TRUE(player.command("edit_preview", R"({"on": true})").ok());
  // With the preview on and nothing muted the clip is heard, above -40.
  EXPECT_TRUE(reaches([](double l) { return l > -40.0; })) << level.value_or(1);

  // One muted stretch over the whole clip, then none.
  const auto muted = [&](const std::string& ranges) {
    // Sends this file's muted ranges to the editor preview, with the parts list empty.
    return player.command("edit_preview_skips",
                          R"({"path": ")" + clip() + R"(", "parts": [], "muted": )" + ranges + "}");
  };
  ASSERT_TRUE(muted("[[0, 1000]]").ok());
  // Muting the whole clip brings the level below -90, and clearing the ranges brings the sound
  // back.
  EXPECT_TRUE(reaches([](double l) { return l < -90.0; })) << level.value_or(1);

  ASSERT_TRUE(muted("[]").ok());
  EXPECT_TRUE(reaches([](double l) { return l > -40.0; })) << level.value_or(1);

  // With the preview off the stretches silence nothing, even on a stopped engine.
  ASSERT_TRUE(player.command("edit_preview", R"({"on": false})").ok());
  player.quit();
  // Setting stretches with the preview off still answers ok after the engine has quit.
  EXPECT_TRUE(muted("[[0, 1000]]").ok());
}

TEST_F(Commands, PlayerCommandsOnTheRealEngine) {
  TestPlayer player;
  // With nothing open there are no neighbours, and save_position answers null.
  EXPECT_EQ(player.command("refresh_neighbors").value(), R"({"prev":null,"next":null})");
  EXPECT_EQ(player.command("save_position").value(), "null");
  ASSERT_TRUE(player.command("ui_ready").ok());
  EXPECT_EQ(player.app->main_window()->shows(), 1);
  // A second ui_ready does not show the window again; the count stays at 1.
  ASSERT_TRUE(player.command("ui_ready").ok());
  EXPECT_EQ(player.app->main_window()->shows(), 1);
  EXPECT_TRUE(player.state->marks.copy().controls_drawn);

  ASSERT_TRUE(player.command("open_file", R"({"path": ")" + clip() + R"("})").ok());
  ASSERT_TRUE(player.recorder.wait_for("player://ready"));
  testing::write_file(player.dir() / "subs.srt", "1\n00:00:00,000 --> 00:00:05,000\nHello\n");
  testing::write_file(player.dir() / "not-subs.srt", std::string(64, '\x01'));
  EXPECT_EQ(
      player
          .command("add_subtitle", R"({"path": ")" + (player.dir() / "subs.srt").string() + R"("})")
          .value(),
      "null");
  EXPECT_EQ(player.command("add_subtitle", R"({"path": ")" + player.dir().path().string() + R"("})")
                .error(),
            "That's a folder. Please choose a video file inside it.");
  const std::string with_nul = (player.dir() / "subs.srt").string() + "\\u0000x";
  EXPECT_EQ(player.command("add_subtitle", R"({"path": ")" + with_nul + R"("})").error(),
            "File not found: " + (player.dir() / "subs.srt").string() + std::string("\0x", 2));
  // Running a program through mpv_command is refused, with the error listing the arguments.
  EXPECT_EQ(player.command("mpv_command", R"({"args": ["run", "sh"]})").error(),
            "command not allowed: run sh");
}

}  // namespace
}  // namespace zuvan
