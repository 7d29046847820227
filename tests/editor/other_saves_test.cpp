// Splits, joins, GIFs and clips as the page starts them, through zuvan-headless with the real
// ffmpeg and the real playback engine on generated media: what the results hold, their names
// and notes, and what is left in the folders afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>

#include "support/edit_media.h"
#include "support/edit_saves.h"
#include "support/headless.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using testing::answer_text;
using testing::duration_of;
using testing::names_in;
using testing::probe;
using testing::run_save;
using testing::text;

// The first picture's size as stored and its turn, as ffprobe reads them.
struct Picture {
  int width = 0;
  int height = 0;
  int rotation = 0;  // as ffprobe gives it, 0 when none is stored

  // A stored quarter turn swaps the sides, so 640x360 with a rotation of -90 is shown 360 wide;
  // C++ keeps the sign of %, so -90 % 180 is -90 and still counts as turned.
  int shown_width() const { return rotation % 180 != 0 ? height : width; }
};

// Each entry is its own ffprobe run on the first video stream; atoi turns empty or non-numeric
// output into 0, which is how a file with no rotation side data reads as unturned.
Picture picture_of(const fs::path& file) {
  const auto entry = [&](const std::string& what) {
    return std::atoi(probe(file, "-select_streams v:0 -show_entries " + what).c_str());
  };
  return {entry("stream=width"), entry("stream=height"), entry("stream_side_data=rotation")};
}

// The streams' codecs in name order (the engine writes the sound first).
std::string codecs_of(const fs::path& file) {
  // The multiset sorts the names and keeps repeats, so the result does not depend on stream order
  // and two sound tracks read as "aac aac h264".
  std::istringstream lines(probe(file, "-show_entries stream=codec_name"));
  std::multiset<std::string> names;
  for (std::string line; std::getline(lines, line);)
    names.insert(line);
  std::string codecs;
  for (const auto& name : names)
    codecs += (codecs.empty() ? "" : " ") + name;
  return codecs;
}

// A folder of its own for each test's media and results.
class OtherSaves : public testing::SaveFolderTest {
 protected:
  // `more` is raw JSON members spliced in after the kind, and text supplies the path with its own
  // quotes since none are added here, e.g. {"path":"/x/a.mp4","kind":"split","splitEvery":25}.
  static std::string request(const fs::path& path, const std::string& kind,
                             const std::string& more) {
    return R"({"path":)" + text(path) + R"(,"kind":")" + kind + "\"," + more + "}";
  }
};

TEST_F(OtherSaves, SplitsAtPointsEveryFewSecondsAndOnKeyFrames) {
  const auto minute = testing::minute_clip();
  const auto keys = testing::ten_second_keys_clip();
  ASSERT_FALSE(minute.empty() || keys.empty());
  // A "%" in the folder or the name is no pattern for the segment muxer.
  folder = home / "100%03d %s";
  const auto trip = media(minute, "50% trip.mp4");
  const auto sparse = media(keys, "sparse.mp4");
  // Kept to prove at the end that splitting never rewrote the source.
  const std::string bytes = testing::read_file(trip);
  const std::string fewer =
      "This video has no key frame after 32.0 s where a part can start, so there are fewer "
      "parts.";
  // `names` are the expected outputs in the order the answer lists them, and `notes` the exact
  // notes expected with them.
  struct Case {
    fs::path source;
    std::string split;
    std::vector<std::string> names;
    std::vector<std::string> notes;
  };
  // The key frames of "sparse" lie at 0, 10, 20 and 30 s: no part can start at 32 or 36.
  const Case cases[] = {
      {trip,
       R"("splitAt":[40,20])",
       {"50% trip (part 1).mp4", "50% trip (part 2).mp4", "50% trip (part 3).mp4"},
       {}},
      {trip,
       R"("splitEvery":25)",
       {"50% trip (2, part 1).mp4", "50% trip (2, part 2).mp4", "50% trip (2, part 3).mp4"},
       {}},
      {sparse, R"("splitAt":[15,32,36])", {"sparse (part 1).mp4", "sparse (part 2).mp4"}, {fewer}},
  };
  testing::HeadlessDriver driver(home);
  // Each save gets a fresh call id from this counter.
  int id = 1;
  // Starts with the two sources; every expected part is added, so the final folder check fails on
  // any stray or leftover file.
  std::set<std::string> expected = {"50% trip.mp4", "sparse.mp4"};
  for (const auto& c : cases) {
    // The points 40 and 20 are given out of order yet still yield a 20 s first part; the second
    // split of the same source gets "(2, part N)" names because the plain ones already exist;
    // splitting every 25 s of a minute gives parts at 0, 25 and 50, the last 10 s long.
    const auto save = run_save(driver, id++, request(c.source, "split", c.split));
    ASSERT_EQ(save.state(), "done") << c.split << ": " << save.answer << save.error();
    // More than one running update means progress was reported during the split, not only at its
    // end.
    EXPECT_GT(save.running.size(), 1u) << c.split;
    std::vector<std::string> outputs;
    double total = 0;
    for (const auto& name : c.names) {
      outputs.push_back((folder / name).string());
      total += duration_of(folder / name);
      EXPECT_EQ(codecs_of(folder / name), "aac h264") << name;
      expected.insert(name);
    }
    EXPECT_EQ(save.list("outputs"), outputs) << c.split;
    EXPECT_EQ(save.list("notes"), c.notes) << c.split;
    // The parts start on key frames (every 2 s) and together hold the whole video.
    EXPECT_NEAR(total, duration_of(c.source), 2) << c.split;
  }
  // The first split's first part ends at 20, the earlier of its two points.
  EXPECT_NEAR(duration_of(folder / "50% trip (part 1).mp4"), 20, 0.1);
  EXPECT_NEAR(duration_of(folder / "50% trip (2, part 3).mp4"), 10, 0.1);
  EXPECT_EQ(names_in(folder), Names(expected.begin(), expected.end()));
  // The source must be byte for byte as it was before the splits.
  EXPECT_EQ(testing::read_file(trip), bytes);
  EXPECT_EQ(driver.close(), 0);
}

TEST_F(OtherSaves, JoinsFilesThatFitTogetherAndRefusesTheOthers) {
  const auto a = testing::minute_clip();
  const auto b = testing::minute_clip(true);
  const auto small = testing::small_clip();
  const auto subtitled = testing::save_clip();
  const auto portrait = testing::portrait_clip();
  ASSERT_FALSE(a.empty() || b.empty() || small.empty() || subtitled.empty() || portrait.empty());
  const auto first = media(a, "first.mp4");
  const auto second = media(b, "second.mp4");
  const auto other = media(small, "small.mp4");
  const auto talk = media(subtitled, "talk.mp4");
  const auto tall = media(portrait, "tall.mp4");
  const std::string bytes = testing::read_file(first);
  testing::HeadlessDriver driver(home);

  // Two minute clips joined make about 120 s, named after the first file.
  const auto joined =
      run_save(driver, 1, request(first, "join", R"("join":[)" + text(second) + "]"));
  ASSERT_EQ(joined.state(), "done") << joined.answer << joined.error();
  EXPECT_GT(joined.running.size(), 1u);
  const auto result = folder / "first (joined).mp4";
  EXPECT_EQ(joined.list("outputs"), std::vector<std::string>{result.string()});
  EXPECT_EQ(joined.list("notes"), std::vector<std::string>{});
  EXPECT_NEAR(duration_of(result), 120, 0.2);
  EXPECT_EQ(codecs_of(result), "aac h264");

  // Only the video and sound of a file with subtitles are joined, without its chapters.
  const auto with_subs =
      run_save(driver, 2, request(talk, "join", R"("join":[)" + text(talk) + "]"));
  ASSERT_EQ(with_subs.state(), "done") << with_subs.answer << with_subs.error();
  EXPECT_EQ(with_subs.list("notes"),
            (std::vector<std::string>{"Subtitle tracks aren't joined (only video and sound).",
                                      "Chapters aren't kept when videos are joined."}));
  EXPECT_EQ(codecs_of(folder / "talk (joined).mp4"), "aac aac h264");
  EXPECT_NEAR(duration_of(folder / "talk (joined).mp4"), 60, 0.2);

  // The first file's turn is kept.
  const auto turned = run_save(driver, 5, request(tall, "join", R"("join":[)" + text(tall) + "]"));
  ASSERT_EQ(turned.state(), "done") << turned.answer << turned.error();
  EXPECT_EQ(picture_of(folder / "tall (joined).mp4").rotation, picture_of(tall).rotation);
  // Two copies of the turned file keep its quarter turn, so the joined result is shown 360 wide.
  EXPECT_EQ(picture_of(folder / "tall (joined).mp4").shown_width(), 360);
  EXPECT_NEAR(duration_of(folder / "tall (joined).mp4"), 24, 0.2);

  // A mismatch is refused in the call's answer itself, unlike the over-limit join below, which
  // starts and then reports "failed".
  const auto refused =
      run_save(driver, 3, request(first, "join", R"("join":[)" + text(other) + "]"));
  EXPECT_TRUE(refused.answer.starts_with("err: These videos can't be joined without re-encoding: "))
      << refused.answer;

  // 100 more copies plus the first file make 101 videos, one over the limit.
  std::string many;
  for (int i = 0; i < 100; ++i)
    many += (i > 0 ? "," : "") + text(second);
  const auto too_many = run_save(driver, 4, request(first, "join", R"("join":[)" + many + "]"));
  EXPECT_EQ(too_many.state(), "failed") << too_many.answer;
  EXPECT_EQ(too_many.error(), "Up to 100 videos can be joined at once.");

  // Neither the refused nor the failed join leaves a file behind.
  EXPECT_EQ(names_in(folder),
            (Names{"first (joined).mp4", "first.mp4", "second.mp4", "small.mp4",
                   "talk (joined).mp4", "talk.mp4", "tall (joined).mp4", "tall.mp4"}));
  EXPECT_EQ(testing::read_file(first), bytes);
  EXPECT_EQ(driver.close(), 0);
}

// The page's check of a join of many files and the join itself read the files in the program's
// own process: no tool starts for each file (the tools here are scripts that note each run).
TEST_F(OtherSaves, AJoinOfManyFilesStartsNoToolPerFile) {
  const auto clip = testing::join_clip("va");
  ASSERT_FALSE(clip.empty());
  const auto runs = home / "runs";
  // Each wrapper appends its tool's name to the runs file, then execs the real tool with the same
  // arguments, so the runs file counts every start.
  const auto noting = [&](const std::string& tool) {
    return "#!/bin/sh\necho " + tool + " >> '" + runs.string() + "'\nexec '" +
           testing::real_tool(tool) + "' \"$@\"\n";
  };
  testing::HeadlessOptions options;
  options.program =
      testing::program_with_tools(home / "program", noting("ffmpeg"), noting("ffprobe")).string();
  std::string paths;
  // 100 files in all, the limit a single join accepts.
  for (int i = 1; i <= 100; ++i) {
    const auto file = media(clip, "part " + std::to_string(i) + ".mkv");
    paths += (i > 1 ? "," : "") + text(file);
  }
  // Cuts at the first comma to drop part 1's path, leaving the other 99 as the files it is joined
  // with.
  const std::string others = paths.substr(paths.find(',') + 1);
  testing::HeadlessDriver driver(home, {}, options);
  // The check over all 100 files accepts them; because the runs file below holds only the join's
  // one ffmpeg line, this check started no tool at all.
  EXPECT_EQ(answer_text(driver.call(1, "edit_join_check", R"({"paths":[)" + paths + "]}")),
            "ok: null");
  const auto joined =
      run_save(driver, 2, request(folder / "part 1.mkv", "join", R"("join":[)" + others + "]"));
  ASSERT_EQ(joined.state(), "done") << joined.answer << joined.error();
  // About 100 times the clip's length, with a few seconds of slack over 100 seams.
  EXPECT_NEAR(duration_of(folder / "part 1 (joined).mkv"), 100 * duration_of(clip), 3);
  // ffmpeg once, for the join; ffprobe never.
  EXPECT_EQ(testing::read_file(runs), "ffmpeg\n");
  EXPECT_EQ(driver.close(), 0);
}

TEST_F(OtherSaves, GifsAndClipsOfTheMarkedStretch) {
  const auto minute = testing::minute_clip();
  const auto portrait = testing::portrait_clip();
  ASSERT_FALSE(minute.empty() || portrait.empty());
  const auto trip = media(minute, "trip.mp4");
  const auto tall = media(portrait, "tall.mp4");
  // The portrait clip must carry a quarter turn, or the shown widths below would test nothing
  // beyond the stored ones.
  ASSERT_NE(picture_of(tall).rotation % 180, 0);
  const std::string bytes = testing::read_file(tall);
  struct Case {
    fs::path source;
    std::string kind;
    std::string clip;
    std::string name;
    int shown_width;
    std::string codecs;
    double length;  // a clip's seconds, a GIF's frames
  };
  // A GIF from 3 to 5 s at 12 fps has 2 × 12 = 24 frames and the one from 1 to 3 s at 10 fps has
  // 20; names carry the start as hours-minutes-seconds; 1920 asked of a 640-wide source gives 640.
  const Case cases[] = {
      {trip, "gif", R"({"from":3,"to":5,"width":480,"fps":12})", "trip (GIF 00-00-03).gif", 480,
       "gif", 24},
      {trip, "clip", R"({"from":3,"to":8,"width":480,"sound":true})", "trip (clip 00-00-03).mp4",
       480, "aac h264", 5},
      // Never wider than the source.
      {trip, "clip", R"({"from":50,"to":52,"width":1920,"sound":false})",
       "trip (clip 00-00-50).mp4", 640, "h264", 2},
      // Stored 640x360 with a quarter turn: the chosen width is the width shown.
      {tall, "clip", R"({"from":1,"to":4,"width":320,"sound":true})", "tall (clip 00-00-01).mp4",
       320, "aac h264", 3},
      {tall, "gif", R"({"from":1,"to":3,"width":200,"fps":10})", "tall (GIF 00-00-01).gif", 200,
       "gif", 20},
  };
  testing::HeadlessDriver driver(home);
  int id = 1;
  std::set<std::string> expected = {"trip.mp4", "tall.mp4"};
  for (const auto& c : cases) {
    const auto save = run_save(driver, id++, request(c.source, c.kind, R"("clip":)" + c.clip));
    ASSERT_EQ(save.state(), "done") << c.clip << ": " << save.answer << save.error();
    const auto result = folder / c.name;
    expected.insert(c.name);
    EXPECT_EQ(save.list("outputs"), std::vector<std::string>{result.string()}) << c.clip;
    EXPECT_EQ(save.list("notes"), std::vector<std::string>{}) << c.clip;
    EXPECT_EQ(codecs_of(result), c.codecs) << c.clip;
    EXPECT_EQ(picture_of(result).shown_width(), c.shown_width) << c.clip;
    // The last running update must report the whole job, a progress of exactly 1.
    EXPECT_EQ(save.running.back().find("progress")->number_as_double(), 1) << c.clip;
    if (c.kind == "gif") {
      // -count_frames makes ffprobe decode the whole GIF and count its frames; the count may miss
      // by one.
      const int frames = std::atoi(
          probe(result, "-count_frames -select_streams v:0 -show_entries stream=nb_read_frames")
              .c_str());
      EXPECT_NEAR(frames, c.length, 1) << c.clip;
    } else {
      EXPECT_NEAR(duration_of(result), c.length, 0.2) << c.clip;
    }
  }
  EXPECT_EQ(names_in(folder), Names(expected.begin(), expected.end()));
  EXPECT_EQ(testing::read_file(tall), bytes);
  EXPECT_EQ(driver.close(), 0);
}

TEST_F(OtherSaves, ACancelledGifLeavesNothing) {
  const auto minute = testing::minute_clip();
  ASSERT_FALSE(minute.empty());
  const auto trip = media(minute, "trip.mp4");
  testing::HeadlessDriver driver(home);
  EXPECT_EQ(
      answer_text(driver.call(
          1, "edit_export",
          R"({"request":)" +
              request(trip, "gif", R"("clip":{"from":0,"to":30,"width":640,"fps":30})") + "}")),
      "ok: null");
  // Once the engine has made part of it.
  ASSERT_TRUE(driver.event("player://edit", [](const json::Value& e) {
    return e.find("state")->as_string() == "running" && e.find("progress")->number_as_double() > 0;
  }));
  EXPECT_EQ(answer_text(driver.call(2, "edit_cancel")), "ok: null");
  std::optional<json::Value> final;
  // Skips the remaining running updates; an empty event ends the loop, and the assert below then
  // fails.
  while ((final = driver.event("player://edit"))) {
    if (final->find("state")->as_string() != "running") break;
  }
  ASSERT_TRUE(final);
  // Progress is reported as zero once cancelled, whatever had been made.
  EXPECT_EQ(json::to_json(*final), R"({"state":"cancelled","kind":"gif","progress":0.0})");
  // The partial GIF is removed, leaving only the source.
  EXPECT_EQ(names_in(folder), Names{"trip.mp4"});
  EXPECT_EQ(driver.close(), 0);
}

}  // namespace
}  // namespace zuvan
