/*
 * Tests how settings become the engine's option list and filter texts: the startup options for
 * each profile, the subtitle style options, the audio and video filter chains, the option renaming
 * done for an older client API, and create_player_engine. That function loads the library from a
 * profile's candidate paths, applies the options, and reports warnings and the status of the saved
 * audio output. The last tests run a real engine with null outputs to check the diagnostic log and
 * resume positions.
 */
#include "engine/engine_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/engine_calls.h"
#include "engine/video_filter_chain.h"
#include "support/engine.h"
#include "support/media.h"
#include "support/sound_server.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;

// Turns the option pairs into a map for lookups by name; a name given twice keeps its first value,
// so checks on order use the vector itself.
std::map<std::string, std::string> as_map(const std::vector<EngineOption>& options) {
  return {options.begin(), options.end()};
}

TEST(StartupOptions, DefaultSettings) {
  const auto options = startup_options("/data", Settings{}, window_engine_profile());
  const auto m = as_map(options);
  // The window profile puts vo first, ahead of every other option.
  EXPECT_EQ(options.front(), (EngineOption{"vo", "libmpv"}));
  EXPECT_EQ(m.at("hwdec"), "auto-safe");
  EXPECT_EQ(m.at("resume-playback"), "yes");
  EXPECT_EQ(m.at("volume"), "100");
  EXPECT_EQ(m.at("mute"), "no");
  EXPECT_EQ(m.at("sub-scale"), "1");
  EXPECT_EQ(m.at("af"), "");
  EXPECT_EQ(m.at("deinterlace"), "no");  // the "vf" chain deinterlaces
  // The vf value is whatever video_filter_chain gives for zero levels, mode "auto" and no
  // interlaced frame yet.
  EXPECT_EQ(m.at("vf"), video_filter_chain(0, 0, "auto", false));
  EXPECT_EQ(m.at("sub-font"), "sans-serif");
  EXPECT_EQ(m.at("sub-border-style"), "outline-and-shadow");
  EXPECT_EQ(m.at("sub-border-size"), "3");
  // The resume folder and the shader cache both sit under the data folder passed in.
  EXPECT_EQ(m.at("watch-later-dir"), "/data/watch_later");
  EXPECT_EQ(m.at("gpu-shader-cache-dir"), "/data/shader-cache");
  // With default settings there is no log-file, and the window profile sets no ao.
  EXPECT_EQ(m.count("log-file"), 0u);
  EXPECT_EQ(m.count("ao"), 0u);

  Settings s;
  s.hardware_decoding = false;
  s.remember_position = false;
  s.volume = 87.5;
  s.muted = true;
  s.sub_scale = 1.25;
  s.night_mode = true;
  s.diagnostic_log = true;
  // The headless profile gives null video and audio output, and each changed setting shows up in
  // its own option.
  const auto changed = as_map(startup_options("/data", s, headless_engine_profile()));
  EXPECT_EQ(changed.at("vo"), "null");
  EXPECT_EQ(changed.at("ao"), "null");
  EXPECT_EQ(changed.at("hwdec"), "no");
  EXPECT_EQ(changed.at("resume-playback"), "no");
  EXPECT_EQ(changed.at("volume"), "87.5");
  EXPECT_EQ(changed.at("mute"), "yes");
  EXPECT_EQ(changed.at("sub-scale"), "1.25");
  // Night mode alone selects only the night part of the audio chain.
  EXPECT_EQ(changed.at("af"), audio_filter_chain(true, false));
  // The diagnostic log is written into the data folder.
  EXPECT_EQ(changed.at("log-file"), "/data/mpv-log.txt");
}

TEST(SubStyleOptions, OutlineAndBox) {
  SubStyle style;
  EXPECT_EQ(sub_style_options(style), (std::vector<EngineOption>{
                                          {"sub-font", "sans-serif"},
                                          {"sub-color", "#FFFFFF"},
                                          {"sub-border-style", "outline-and-shadow"},
                                          {"sub-border-color", "#FF000000"},
                                          {"sub-border-size", "3"},
                                          {"sub-shadow-offset", "0"},
                                          {"sub-ass-override", "scale"},
                                      }));
  // Boxed turns the border style into an opaque box and override_styled turns the override to
  // force; with boxed on, outline 1.5 gives a border size of 4.
  style.boxed = true;
  style.font = "Arial";
  style.color = "#FFE14D";
  style.override_styled = true;
  style.outline = 1.5;
  EXPECT_EQ(sub_style_options(style), (std::vector<EngineOption>{
                                          {"sub-font", "Arial"},
                                          {"sub-color", "#FFE14D"},
                                          {"sub-border-style", "opaque-box"},
                                          {"sub-border-color", "#B3000000"},
                                          {"sub-border-size", "4"},
                                          {"sub-shadow-offset", "0"},
                                          {"sub-ass-override", "force"},
                                      }));
  struct Strength {
    double strength;
    const char* color;
  };
  // The border colour's leading pair follows box_strength from 0 to 100; the cases fit strength
  // times 255/100, rounded, so 50 gives 127.5, shown as 0x80, and 1 gives 2.55, shown as 0x03.
  for (const auto& c : {Strength{50, "#80000000"}, Strength{0, "#00000000"},
                        Strength{100, "#FF000000"}, Strength{1, "#03000000"}}) {
    style.box_strength = c.strength;
    // Index 3 is sub-border-color, in the order shown above.
    EXPECT_EQ(sub_style_options(style)[3].second, c.color) << c.strength;
  }
  style.boxed = false;
  style.outline = 2.5;
  // Unboxed, the outline passes through as the border size, written without trailing zeros.
  EXPECT_EQ(sub_style_options(style)[4].second, "2.5");
}

TEST(AudioFilterChain, NightThenEdit) {
  // Night comes before edit, joined by a comma; with both off the chain is empty.
  const std::string night =
      "@zuvan-night:lavfi=[acompressor=threshold=0.056:ratio=6:attack=10:release=150:makeup=2.5]";
  const std::string edit = "@zuvan-edit:lavfi=[volume=volume=1]";
  EXPECT_EQ(audio_filter_chain(false, false), "");
  EXPECT_EQ(audio_filter_chain(true, false), night);
  EXPECT_EQ(audio_filter_chain(false, true), edit);
  EXPECT_EQ(audio_filter_chain(true, true), night + "," + edit);
}

// The page's levels run from -100 to 100; "eq" takes brightness from -1 to 1 and contrast as
// a factor (1 leaves the picture as it is). "auto" stands disabled ("!") until the file has
// shown an interlaced frame; the other modes do not depend on it.
TEST(VideoFilterChain, LevelsThenDeinterlacer) {
  // Worked values: brightness 25 gives 25/100 = 0.25, and contrast -50 gives 1 + (-50/100) = 0.5;
  // in the cases below, contrast 100 gives 2 and brightness -100 gives -1.
  const std::string eq = "@zuvan-eq:lavfi=[eq=brightness=0.25:contrast=0.5]";
  const std::string interlaced = "@zuvan-deint:lavfi=[bwdif=mode=send_field:deint=interlaced]";
  const std::string waiting = "@zuvan-deint:!lavfi=[bwdif=mode=send_field:deint=interlaced]";
  const std::string every = "@zuvan-deint:lavfi=[bwdif=mode=send_field:deint=all]";
  struct Case {
    double brightness, contrast;
    const char* mode;
    bool interlaced;
    std::string chain;
  };
  const Case cases[] = {
      {0, 0, "no", false, ""},
      {0, 0, "no", true, ""},
      {0, 0, "auto", false, waiting},
      {0, 0, "auto", true, interlaced},
      {0, 0, "yes", false, every},
      {0, 0, "yes", true, every},
      {25, -50, "no", false, eq},
      {25, -50, "auto", false, eq + "," + waiting},
      {25, -50, "auto", true, eq + "," + interlaced},
      {0, 100, "no", false, "@zuvan-eq:lavfi=[eq=brightness=0:contrast=2]"},
      {-100, 0, "yes", false, "@zuvan-eq:lavfi=[eq=brightness=-1:contrast=1]," + every},
  };
  // Zero levels leave out the eq part and mode "no" leaves out the deinterlacer, while "yes" uses
  // deint=all whether or not a frame was interlaced.
  for (const auto& c : cases) {
    EXPECT_EQ(video_filter_chain(c.brightness, c.contrast, c.mode, c.interlaced), c.chain)
        << c.brightness << " " << c.contrast << " " << c.mode << " " << c.interlaced;
  }
}

TEST(AdaptEngineOptions, ClientApi20) {
  // Passed with 0, the list loses drag-and-drop and load-select, renames load-console and
  // watch-later-dir, turns the ';' separators of sub-file-paths into ':', and replaces
  // sub-border-style with a sub-back-color that is the border colour when boxed and transparent
  // otherwise.
  const std::vector<EngineOption> in = {
      {"drag-and-drop", "no"},
      {"load-console", "no"},
      {"load-select", "no"},
      {"watch-later-dir", "/d/watch_later"},
      {"sub-file-paths", "subs;Subs"},
      {"sub-border-color", "#B3000000"},
      {"sub-border-style", "opaque-box"},
      {"volume", "100"},
  };
  EXPECT_EQ(adapt_engine_options(in, 0), (std::vector<EngineOption>{
                                             {"load-osd-console", "no"},
                                             {"watch-later-directory", "/d/watch_later"},
                                             {"sub-file-paths", "subs:Subs"},
                                             {"sub-border-color", "#B3000000"},
                                             {"sub-back-color", "#B3000000"},
                                             {"volume", "100"},
                                         }));
  const auto unboxed = adapt_engine_options({{"sub-border-style", "outline-and-shadow"}}, 0);
  EXPECT_EQ(unboxed, (std::vector<EngineOption>{{"sub-back-color", "#00000000"}}));
  // Passed with 3, the list comes back unchanged.
  EXPECT_EQ(adapt_engine_options(in, 3), in);
}

TEST(CreatePlayerEngine, DefaultSettingsGiveNoWarnings) {
  // Both profiles start with defaults and give no warnings, each in a fresh temp folder.
  for (const auto& profile : {window_engine_profile(), headless_engine_profile()}) {
    testing::TempDir tmp;
    auto result = create_player_engine(tmp / "data", Settings{}, profile);
    ASSERT_TRUE(result.engine.ok()) << result.engine.error();
    EXPECT_EQ(result.warnings, std::vector<std::string>{});
    // With no saved audio output the status is NotSaved.
    EXPECT_EQ(result.audio_status.kind, StartupAudioStatus::Kind::NotSaved);
    EXPECT_GT(result.loaded_at, 0);
    // The data folder is created with owner-only permissions.
    EXPECT_EQ(fs::status(tmp / "data").permissions() & fs::perms::all, fs::perms::owner_all);
  }
  // Every setting away from its default is accepted too.
  testing::TempDir tmp;
  Settings s;
  s.hardware_decoding = false;
  s.night_mode = true;
  s.muted = true;
  s.volume = 42;
  s.sub_style.boxed = true;
  s.sub_style.font = "Nirmala UI";
  s.sub_style.override_styled = true;
  s.diagnostic_log = true;
  s.audio_device = "pulse/some-sink";
  // With a saved output but no sound server to list outputs, the status is Unchecked and no
  // warning is raised.
  testing::NoSoundServer none;  // no output list: the saved output is checked later
  auto result = create_player_engine(tmp.path(), s, headless_engine_profile());
  ASSERT_TRUE(result.engine.ok());
  EXPECT_EQ(result.warnings, std::vector<std::string>{});
  EXPECT_EQ(result.audio_status.kind, StartupAudioStatus::Kind::Unchecked);
}

TEST(CreatePlayerEngine, LibraryNotFoundOrUnusable) {
  testing::TempDir tmp;
  Settings s;
  s.audio_device = "pulse/x";
  // A profile holds candidate paths and a flag; when none exists, the error lists the paths tried,
  // joined by "; ", and with an empty list nothing follows "Looked in: ".
  const auto missing = create_player_engine(
      tmp.path(), s, {{tmp / "a" / "libmpv.so.2", tmp / "b" / "libmpv.so.2"}, true});
  EXPECT_EQ(missing.engine.error(),
            "libmpv.so.2 was not found. Looked in: " + (tmp / "a" / "libmpv.so.2").string() + "; " +
                (tmp / "b" / "libmpv.so.2").string());
  // Even when the library is missing, the saved output is reported as Unchecked and no warnings
  // are added.
  EXPECT_EQ(missing.audio_status.kind, StartupAudioStatus::Kind::Unchecked);
  EXPECT_TRUE(missing.warnings.empty());
  EXPECT_EQ(create_player_engine(tmp.path(), s, {{}, true}).engine.error(),
            "libmpv.so.2 was not found. Looked in: ");

  // A folder named like the library is skipped; only the first real file is tried.
  fs::create_directories(tmp / "dir" / "libmpv.so.2");
  testing::write_file(tmp / "text.so", "text");
  // The directory candidate is passed over and the text file fails; the system name after it is
  // not tried, since the error names the text file.
  const auto unusable = create_player_engine(
      tmp.path(), s, {{tmp / "dir" / "libmpv.so.2", tmp / "text.so", kEngineLibraryName}, true});
  EXPECT_TRUE(unusable.engine.error().starts_with("could not load " + (tmp / "text.so").string()))
      << unusable.engine.error();
}

TEST(CreatePlayerEngine, DiagnosticLogAppearsInTheDataFolder) {
  testing::TempDir tmp;
  Settings s;
  s.diagnostic_log = true;
  auto result = create_player_engine(tmp.path(), s, headless_engine_profile());
  ASSERT_TRUE(result.engine.ok());
  // The log is checked only after the engine has been initialised and then destroyed.
  ASSERT_TRUE(engine_initialize(**result.engine).ok());
  (*result.engine)->destroy();
  EXPECT_TRUE(fs::is_regular_file(tmp / "mpv-log.txt"));
  EXPECT_GT(fs::file_size(tmp / "mpv-log.txt"), 0u);
}

TEST(CreatePlayerEngine, ResumePositionIsWrittenAndFoundAgain) {
  testing::TempDir tmp;
  const auto clip = tmp / "clip.mp4";
  ASSERT_TRUE(testing::make_clip(clip, 12));
  auto result = create_player_engine(tmp / "data", Settings{}, headless_engine_profile());
  ASSERT_TRUE(result.engine.ok());
  EngineApi& api = **result.engine;
  ASSERT_TRUE(engine_initialize(api).ok());
  // Paused so that the position stays where the seek puts it.
  ASSERT_TRUE(engine_command(api, {"set", "pause", "yes"}).ok());

  ASSERT_TRUE(engine_command(api, {"loadfile", clip.string()}).ok());
  ASSERT_TRUE(testing::wait_for_event(api, MPV_EVENT_PLAYBACK_RESTART));
  ASSERT_TRUE(engine_command(api, {"seek", "7", "absolute", "exact"}).ok());
  ASSERT_TRUE(testing::wait_for_event(api, MPV_EVENT_PLAYBACK_RESTART));
  // Writes the clip's resume entry at its current position into watch_later.
  ASSERT_TRUE(engine_command(api, {"write-watch-later-config"}).ok());
  EXPECT_FALSE(fs::is_empty(tmp / "data" / "watch_later"));

  // Loading a missing file ends the clip, so the next load of the clip is a fresh open that reads
  // the saved entry.
  ASSERT_TRUE(engine_command(api, {"loadfile", (tmp / "nothing.mp4").string()}).ok());
  ASSERT_TRUE(testing::wait_for_event(api, MPV_EVENT_END_FILE));
  ASSERT_TRUE(engine_command(api, {"loadfile", clip.string()}).ok());
  ASSERT_TRUE(testing::wait_for_event(api, MPV_EVENT_PLAYBACK_RESTART));
  const auto position = testing::property_number(api, "time-pos");
  ASSERT_TRUE(position);
  // The resumed position must be within half a second of the seek target.
  EXPECT_NEAR(*position, 7.0, 0.5);
  api.destroy();
}

}  // namespace
}  // namespace zuvan
