// The GIF and clip flow and the split flow run in this process with the real playback engine
// and ffmpeg, where a test chooses the engine libraries, the encoders to try or a stand-in
// editing tool that fails in a way the real one rarely does.
#include <gtest/gtest.h>

#include <chrono>

#include "editor/jobs/clip_encoder.h"
#include "editor/jobs/clip_export.h"
#include "editor/jobs/ffmpeg_run.h"
#include "editor/jobs/split_export.h"
#include "editor/model/split_save.h"
#include "editor/run/edit_tools.h"
#include "editor/run/ffprobe_run.h"
#include "editor/run/key_frame_list.h"
#include "editor/run/media_probe.h"
#include "engine/engine_api.h"
#include "support/edit_media.h"
#include "support/edit_saves.h"
#include "support/temp_dir.h"

// The engine leaks the codec parameters of an encoder that never started when such a run is
// stopped (inside libmpv 0.35, allocated by libavcodec); this binary's leak check passes over
// memory that FFmpeg's allocator gave out, which the program's own code never asks for.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:av_malloc\nleak:libmpv.so\n";
}

namespace zuvan {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using testing::names_in;

class ClipFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto minute = testing::minute_clip();
    ASSERT_FALSE(minute.empty());
    fs::create_directories(folder);
    fs::copy_file(minute, source);
    auto found = find_edit_tools();
    ASSERT_TRUE(found) << found.error();
    tools = *found;
    auto info = run_ffprobe(tools.ffprobe, source.string());
    ASSERT_TRUE(info) << info.error();
    media = *info;
  }

  // A split of the minute clip at 20 s and 40 s.
  ExportRequest split_request() const {
    ExportRequest request;
    request.path = source.string();
    request.kind = ExportKind::Split;
    request.split_at = {20, 40};
    return request;
  }

  ExportRequest clip_request(ExportKind kind) const {
    ExportRequest request;
    request.path = source.string();
    request.kind = kind;
    request.clip = ClipOptions{3, 5, 320, 12, true};
    return request;
  }

  testing::TempDir home;
  fs::path folder = home / "videos";
  fs::path source = folder / "trip.mp4";
  EditTools tools;
  MediaInfo media;
};

// Hardware encoders without their hardware never start, and with sound on the engine waits
// for them for good: each is left once the position stops moving, and the next one is tried.
TEST_F(ClipFlow, EncodersThatCanNotStartAreLeftForTheNext) {
  ClipEngines engines = default_clip_engines();
  ASSERT_EQ(engines.profiles.front().video_encoder, "libx264");
  engines.profiles.erase(engines.profiles.begin());
  EditJob job;
  const auto started = std::chrono::steady_clock::now();
  const auto made = export_clip(tools, job, clip_request(ExportKind::Clip), media, engines);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(made) << made.error();
  // On a machine with one of the hardware encoders the clip is an MP4 without a note.
  const bool webm = made->outputs.front().ends_with(".webm");
  EXPECT_EQ(
      made->outputs,
      std::vector<std::string>{
          (folder / (webm ? "trip (clip 00-00-03).webm" : "trip (clip 00-00-03).mp4")).string()});
  EXPECT_EQ(made->notes,
            webm ? std::vector<std::string>{"This computer had no MP4 encoder available, so the "
                                            "clip is a WebM file."}
                 : std::vector<std::string>{});
  EXPECT_NEAR(testing::duration_of(made->outputs.front()), 2, 0.2);
  // Far from the half hour that bounds a run.
  EXPECT_LT(took, kClipTimeLimit / 6);
  EXPECT_EQ(names_in(folder), (Names{fs::path(made->outputs.front()).filename(), "trip.mp4"}));
}

TEST_F(ClipFlow, FailuresOfTheEngineAndTheEncoders) {
  fs::create_directories(home / "engine");
  struct Case {
    ExportKind kind;
    ClipEngines engines;
    std::string error;
  };
  const std::string missing = "The playback engine is missing.";
  const Case cases[] = {
      // A folder is no library.
      {ExportKind::Gif, {{home / "none" / "libmpv.so.2", home / "engine"}, {}}, missing},
      {ExportKind::Clip, {{}, encoder_profiles()}, missing},
      {ExportKind::Clip, {{home / "engine"}, encoder_profiles()}, missing},
      {ExportKind::Clip,
       {libmpv_candidates(), {{"no_such_encoder", "mp4", "mp4", "aac"}}},
       "No video encoder worked on this computer, so the clip couldn't be made."},
      {ExportKind::Clip,
       {libmpv_candidates(), {}},
       "No video encoder worked on this computer, so the clip couldn't be made."},
  };
  for (const auto& c : cases) {
    EditJob job;
    const auto made = export_clip(tools, job, clip_request(c.kind), media, c.engines);
    ASSERT_FALSE(made) << c.error;
    EXPECT_EQ(made.error(), c.error);
    // No work folder is left, and none was made without an engine.
    EXPECT_EQ(names_in(folder), Names{"trip.mp4"}) << c.error;
  }
}

TEST_F(ClipFlow, ASplitWhoseRunWritesNoPartFails) {
  // An ffmpeg that reports success and writes nothing.
  tools.ffmpeg = home / "ffmpeg";
  testing::write_file(tools.ffmpeg, "#!/bin/sh\nexit 0\n");
  fs::permissions(tools.ffmpeg, fs::perms::owner_all);
  EditJob job;
  const auto split = export_split(tools, job, split_request(), media);
  ASSERT_FALSE(split);
  EXPECT_EQ(split.error(),
            "The video couldn't be split: the editing tool made no parts, so nothing was saved.");
  EXPECT_EQ(names_in(folder), Names{"trip.mp4"});
}

// A split whose parts can be read out of the source in one pass starts the editing tool once
// for all of them, small source or large (a start loads the tool's many libraries); so does a
// split into a few parts of another small source. The parts of another larger source are cut
// in runs side by side, which open the source and copy at once. Either way each part holds
// its own stretch.
TEST_F(ClipFlow, ASplitStartsTheToolOnceWhereOneRunServesAndOncePerPartElsewhere) {
  struct Case {
    fs::path clip;
    std::string starts;
  };
  const Case cases[] = {
      {testing::minute_clip(), "start\n"},
      {testing::large_minute_clip(), "start\n"},
      {testing::large_minute_mkv(), "start\nstart\nstart\n"},
  };
  const fs::path starts = home / "starts.log";
  const fs::path real = tools.ffmpeg;
  tools.ffmpeg = home / "ffmpeg";
  testing::write_file(tools.ffmpeg, "#!/bin/sh\necho start >>'" + starts.string() + "'\nexec '" +
                                        real.string() + "' \"$@\"\n");
  fs::permissions(tools.ffmpeg, fs::perms::owner_all);
  for (const auto& c : cases) {
    ASSERT_FALSE(c.clip.empty());
    fs::remove_all(folder);
    fs::create_directories(folder);
    source = folder / ("trip" + c.clip.extension().string());
    fs::copy_file(c.clip, source);
    fs::remove(starts);
    auto info = run_ffprobe(tools.ffprobe, source.string());
    ASSERT_TRUE(info) << info.error();
    EditJob job;
    const auto split = export_split(tools, job, split_request(), *info);
    ASSERT_TRUE(split) << c.clip << ": " << split.error();
    ASSERT_EQ(split->outputs.size(), 3u) << c.clip;
    EXPECT_EQ(testing::read_file(starts), c.starts) << c.clip;
    // The parts follow one another: 0 to the first point's key frame, on to the second's, on
    // to the end (the clips have a key frame every 2 s, so at the points themselves).
    const double lengths[] = {20, 20, info->duration - 40};
    for (std::size_t i = 0; i < 3; ++i) {
      auto part = run_ffprobe(tools.ffprobe, split->outputs[i]);
      ASSERT_TRUE(part) << part.error();
      EXPECT_NEAR(part->duration, lengths[i], 0.1) << split->outputs[i];
    }
  }
}

// The one run that reads a split's source once writes the very parts that runs of their own
// write, byte for byte: where its packets and times are those of the runs (MP4-family sources
// whose video is stored in the order it is shown and whose parts start a whole number of ticks
// of every stream's time base), and nowhere else.
TEST_F(ClipFlow, OneReadingOfASplitWritesThePartsOfRunsOfTheirOwn) {
  struct Case {
    fs::path clip;
    std::vector<double> points;
    bool one_reading;
  };
  const Case cases[] = {
      // 25 fps, key frames every 2 s, sound at 48 kHz: parts from 20 and 40 s.
      {testing::minute_clip(), {20, 40}, true},
      // 30000/1001 fps, key frames every 2.002 s: parts from 6.006 and 14.014 s, whole numbers
      // of 48 kHz samples but not of 44.1 kHz ones.
      {testing::ntsc_clip(48000), {6, 13}, true},
      {testing::ntsc_clip(44100), {6, 13}, false},
      // A cover picture beside them, which the parts leave out.
      {testing::cover_clip(), {20, 40}, true},
      // Pictures stored out of order; a Matroska file.
      {testing::exact_media("bframes.mp4"), {4, 8}, false},
      {testing::join_clip("va"), {0.8}, false},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.clip.empty());
    auto info = run_ffprobe(tools.ffprobe, c.clip.string());
    ASSERT_TRUE(info) << info.error();
    ExportRequest request;
    request.path = c.clip.string();
    request.kind = ExportKind::Split;
    request.split_at = c.points;
    SplitSave save;
    save.points = c.points;
    save.container = choose_output_container(*info, request.format);
    save.selection = select_tracks(request, info->streams, save.container.family);
    save.source = tool_path_argument(request.path);
    auto packets =
        list_ahead(tools, *info, split_point_windows(*info, save.points), {}, split_listing(*info));
    ASSERT_TRUE(packets) << packets.error();
    auto plan = plan_split_parts(*info, save.points, *packets);
    ASSERT_TRUE(plan) << plan.error();
    ASSERT_EQ(plan->segments.size(), c.points.size() + 1) << c.clip;
    std::vector<std::vector<std::string>> runs;
    std::vector<std::vector<std::string>> own;  // the same runs, each into a file of its own
    const auto part = [&](const std::string& kind, std::size_t n) {
      return folder / (kind + "-" + std::to_string(n) + "." + save.container.ext);
    };
    for (std::size_t n = 0; n < plan->segments.size(); ++n) {
      const auto stretch = cut_stretch(*info, *plan, n);
      runs.push_back(split_part_args(save, *info, stretch, part("one", n).string()));
      own.push_back(split_part_args(save, *info, stretch, part("own", n).string()));
    }
    const auto one = parts_from_one_reading(*info, *plan, runs);
    ASSERT_EQ(one.has_value(), c.one_reading) << c.clip;
    if (!one) continue;
    EditJob job;
    ASSERT_TRUE(run_ffmpeg(job, tools.ffmpeg, *one, info->duration)) << c.clip;
    for (std::size_t n = 0; n < own.size(); ++n) {
      ASSERT_TRUE(run_ffmpeg(job, tools.ffmpeg, own[n], 1)) << c.clip << " part " << n;
      const std::string bytes = testing::read_file(part("own", n));
      EXPECT_FALSE(bytes.empty()) << c.clip << " part " << n;
      EXPECT_TRUE(testing::read_file(part("one", n)) == bytes) << c.clip << " part " << n;
    }
  }
}

}  // namespace
}  // namespace zuvan
