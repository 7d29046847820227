// Saves as the page starts them, through zuvan-headless with the real ffmpeg: the events of a
// job, what the results hold, and what is left in the folders afterwards.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <thread>

#include "core/json_writer.h"
#include "support/edit_media.h"
#include "support/edit_saves.h"
#include "support/headless.h"
#include "support/waits.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::answer_text;
using testing::collect;
using testing::duration_of;
using testing::output_of;
using testing::probe;
using testing::run_save;
using testing::Save;
using testing::text;

// The hashes of the first video stream's packets, as stored.
std::vector<std::string> video_packet_hashes(const fs::path& file) {
  std::istringstream lines(output_of("ffmpeg -v error -i 'file:" + file.string() +
                                     "' -map 0:v:0 -c copy -f framemd5 -"));
  std::vector<std::string> hashes;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    hashes.push_back(line.substr(line.rfind(' ') + 1));
  }
  return hashes;
}

// The loudest sample of the first sound stream in [from, to], in dB (-inf for silence).
double max_volume(const fs::path& file, double from, double to) {
  const std::string out =
      output_of("ffmpeg -nostdin -hide_banner -ss " + std::to_string(from) + " -t " +
                std::to_string(to - from) + " -i 'file:" + file.string() +
                "' -map 0:a:0 -af volumedetect -f null -");
  const auto at = out.find("max_volume: ");
  if (at == std::string::npos) return NAN;
  const std::string value = out.substr(at + 12, out.find(' ', at + 12) - at - 12);
  return value == "-inf" ? -INFINITY : std::atof(value.c_str());
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    names.insert(e.path().filename().string());
  return names;
}

// A folder of its own for each test's media and results.
class SaveJobs : public testing::SaveFolderTest {
 protected:
  // The shared 30 s clip as "clip.mp4" in the test's folder; empty when it could not be made.
  fs::path copy_clip() {
    const auto source = testing::save_clip();
    return source.empty() ? fs::path() : media(source, "clip.mp4");
  }

  // The request of a save of `path`, with `more` members.
  static std::string request(const fs::path& path, const std::string& kind,
                             const std::string& more = "") {
    return R"({"path":)" + text(path) + R"(,"kind":")" + kind + "\"" +
           (more.empty() ? "" : "," + more) + "}";
  }

  // A save of several runs (two pieces, then a join that re-encodes the sound), long enough
  // to stop in the middle.
  static std::string several_runs() {
    return R"("ops":[{"type":"remove","from":5,"to":10},{"type":"mute","from":12,"to":20}])";
  }
};

TEST_F(SaveJobs, RemovingAStretchKeepsTheSourcesOwnPackets) {
  const auto clip = copy_clip();
  ASSERT_FALSE(clip.empty());
  const std::string bytes = testing::read_file(clip);
  const auto all = video_packet_hashes(clip);
  const std::set<std::string> of_source(all.begin(), all.end());
  testing::HeadlessDriver driver(home);
  struct Case {
    const char* ops;
    const char* name;
    double length;
  };
  // Two kept stretches are cut as pieces and joined; one is cut in one run. The source's
  // subtitle track (a cue at 0.5 s) starts before the second cut.
  const Case cases[] = {
      {R"([{"type":"remove","from":5,"to":10}])", "clip (edited).mp4", 25},
      {R"([{"type":"remove","from":0,"to":4}])", "clip (edited 2).mp4", 26},
  };
  int id = 1;
  for (const auto& c : cases) {
    const auto save =
        run_save(driver, id++, request(clip, "video", R"("ops":)" + std::string(c.ops)));
    ASSERT_EQ(save.answer, "ok: null");
    ASSERT_EQ(save.state(), "done") << save.error();
    const auto result = folder / c.name;
    EXPECT_EQ(save.list("outputs"), std::vector<std::string>{result.string()});
    // The clip's two chapters are all that a cut of it leaves out.
    EXPECT_EQ(save.list("notes"),
              std::vector<std::string>{"This file's chapters aren't kept when it is cut."});
    EXPECT_EQ(save.final.find("progress")->number_as_double(), 1);
    EXPECT_NEAR(duration_of(result), c.length, 0.2) << c.name;
    EXPECT_EQ(probe(result, "-show_entries stream=codec_type"), "video\naudio\naudio\nsubtitle\n");
    EXPECT_EQ(probe(result, "-show_entries chapter=id"), "");  // a cut drops the chapters
    // Every video packet of the result is one of the source's, and none is missing.
    const auto kept = video_packet_hashes(result);
    EXPECT_NEAR(static_cast<double>(kept.size()), c.length * 25, 5) << c.name;
    for (const auto& hash : kept)
      EXPECT_TRUE(of_source.count(hash)) << c.name << " " << hash;
  }
  EXPECT_EQ(testing::read_file(clip), bytes);
  EXPECT_EQ(names_in(folder),
            (std::set<std::string>{"clip.mp4", "clip (edited).mp4", "clip (edited 2).mp4"}));
  EXPECT_EQ(driver.close(), 0);
}

TEST_F(SaveJobs, AMuteSilencesExactlyItsStretchAndCopiesThePicture) {
  const auto clip = copy_clip();
  ASSERT_FALSE(clip.empty());
  testing::HeadlessDriver driver(home);
  const auto save =
      run_save(driver, 1, request(clip, "video", R"("ops":[{"type":"mute","from":3,"to":6}])"));
  ASSERT_EQ(save.state(), "done") << save.answer << save.error();
  const auto result = folder / "clip (edited).mp4";
  EXPECT_NEAR(duration_of(result), 30, 0.2);
  EXPECT_LT(max_volume(result, 3.1, 5.9), -50);
  EXPECT_GT(max_volume(result, 0.5, 2.9), -30);
  EXPECT_GT(max_volume(result, 6.1, 9), -30);
  EXPECT_EQ(video_packet_hashes(result), video_packet_hashes(clip));
  EXPECT_EQ(probe(result, "-show_entries chapter=start_time"), "0.000000\n15.000000\n");
  EXPECT_EQ(names_in(folder), (std::set<std::string>{"clip.mp4", "clip (edited).mp4"}));
  EXPECT_EQ(driver.close(), 0);
}

// A video saved beside the open file is among its neighbours once the save is done: the
// player lists the folder again before the page hears that the save has ended.
TEST_F(SaveJobs, AVideoSavedBesideTheOpenFileBecomesItsNeighbour) {
  const auto clip = copy_clip();
  ASSERT_FALSE(clip.empty());
  // A video after it, so that the open's own scan is told apart from any later one.
  const auto later = folder / "later.mp4";
  testing::write_file(later, "");
  const auto pair_is = [](const std::string& prev, const fs::path& next) {
    return [expected = R"({"prev":)" + prev + R"(,"next":)" + text(next) + "}"](
               const json::Value& payload) { return json::to_json(payload) == expected; };
  };
  testing::HeadlessDriver driver(home);
  int id = 0;
  ASSERT_TRUE(driver.open_when_started(id, clip.string()).find("ok"));
  // Paused, so that the end of the file, which also lists the folder, can't come first.
  ASSERT_TRUE(driver.call(++id, "mpv_command", R"({"args":["set","pause","yes"]})").find("ok"));
  ASSERT_TRUE(driver.event("player://neighbors", pair_is("null", later)));

  const auto edited = folder / "clip (edited).mp4";
  const auto save = request(clip, "video", R"("ops":[{"type":"remove","from":0,"to":4}])");
  ASSERT_EQ(answer_text(driver.call(++id, "edit_export", R"({"request":)" + save + "}")),
            "ok: null");
  ASSERT_TRUE(driver.event("player://neighbors", pair_is(text(edited), later)));
  const auto ended = driver.event("player://edit", [](const json::Value& e) {
    return e.find("state")->as_string() != "running";
  });
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->find("state")->as_string(), "done") << json::to_json(*ended);
  const auto snapshot = driver.call(++id, "get_snapshot");
  ASSERT_TRUE(snapshot.find("ok")) << json::to_json(snapshot);
  EXPECT_TRUE(pair_is(text(edited), later)(*snapshot.find("ok")->find("neighbors")));
  EXPECT_EQ(driver.close(), 0);
}

TEST_F(SaveJobs, TracksRotationAndAnAddedSubtitleFileInSync) {
  const auto clip = copy_clip();
  ASSERT_FALSE(clip.empty());
  const auto srt = folder / "notes.en.srt";
  testing::write_file(srt,
                      "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n"
                      "2\n00:00:14,000 --> 00:00:15,000\nFourteen\n");
  testing::HeadlessDriver driver(home);
  // Keep [12, 25], only the first sound track, no subtitle track of the source.
  const auto save = run_save(
      driver, 1,
      request(clip, "video",
              R"("ops":[{"type":"keep","from":12,"to":25}],"audio":[1],"subs":[],"rotate":90,)"
              R"("addSubs":[)" +
                  text(srt) + "]"));
  ASSERT_EQ(save.state(), "done") << save.answer << save.error();
  const auto result = folder / "clip (edited).mp4";
  EXPECT_NEAR(duration_of(result), 13, 0.2);
  EXPECT_EQ(probe(result, "-show_entries stream=codec_type"), "video\naudio\nsubtitle\n");
  EXPECT_EQ(probe(result, "-select_streams a -show_entries stream=channels"), "2\n");
  EXPECT_EQ(probe(result, "-select_streams s -show_entries stream_tags=language"), "eng\n");
  EXPECT_EQ(probe(result, "-select_streams v -show_entries stream_side_data=rotation"), "-90\n");
  // The cue at 14 s of the source stands 2 s after the kept key frame at 12 s.
  std::istringstream packets(probe(result, "-select_streams s -show_entries packet=pts_time,size"));
  std::vector<double> cues;
  for (std::string pts, size; std::getline(packets, pts) && std::getline(packets, size);) {
    if (std::atoi(size.c_str()) > 2) cues.push_back(std::atof(pts.c_str()));  // not a gap
  }
  ASSERT_EQ(cues.size(), 1u);
  EXPECT_NEAR(cues[0], 2.0, 0.1);

  // Saving the result again names it after the first source, with the next number; it is
  // accepted at once after the first save's final event.
  const auto again = run_save(driver, 2, request(result, "video"));
  ASSERT_EQ(again.state(), "done") << again.answer << again.error();
  EXPECT_EQ(again.list("outputs"),
            std::vector<std::string>{(folder / "clip (edited 2).mp4").string()});
  EXPECT_EQ(names_in(folder), (std::set<std::string>{"clip.mp4", "notes.en.srt",
                                                     "clip (edited).mp4", "clip (edited 2).mp4"}));
  EXPECT_EQ(driver.close(), 0);
}

// Each sound track is saved in a file type that holds its codec, copied unless a mute lands
// in the result.
TEST_F(SaveJobs, SoundAndFileTypesThatHoldTheCodec) {
  const auto clip = copy_clip();
  const auto mp3 = testing::mp3_clip();
  const auto pcm = testing::pcm_mov_clip();
  ASSERT_FALSE(clip.empty() || mp3.empty() || pcm.empty());
  const auto tone = media(mp3, "tone.mp3");
  const auto mov = media(pcm, "pcm.mov");
  struct Case {
    std::string request;
    std::string name;
    std::string codecs;  // of the result's streams
    double duration;
  };
  const Case cases[] = {
      {request(clip, "audio", R"("audioStream":2)"), "clip (sound).m4a", "aac\n", 30},
      {request(tone, "audio"), "tone (sound).mp3", "mp3\n", 10},
      // The mute lies in the removed stretch: the sound is copied, into its own file type.
      {request(tone, "audio",
               R"("ops":[{"type":"remove","from":2,"to":4},{"type":"mute","from":2.5,"to":3.5}])"),
       "tone (sound 2).mp3", "mp3\n", 8},
      {request(tone, "audio", R"("ops":[{"type":"mute","from":2,"to":3}])"), "tone (sound).m4a",
       "aac\n", 10},
      {request(mov, "audio"), "pcm (sound).aiff", "pcm_s16be\n", 10},
      {request(mov, "video"), "pcm (edited).mov", "pcm_s16be\n", 10},
  };
  testing::HeadlessDriver driver(home);
  int id = 1;
  for (const auto& c : cases) {
    const auto save = run_save(driver, id++, c.request);
    ASSERT_EQ(save.state(), "done") << c.name << ": " << save.answer << save.error();
    EXPECT_EQ(save.list("outputs"), std::vector<std::string>{(folder / c.name).string()});
    EXPECT_EQ(probe(folder / c.name, "-select_streams a -show_entries stream=codec_name"), c.codecs)
        << c.name;
    EXPECT_NEAR(duration_of(folder / c.name), c.duration, 0.2) << c.name;
  }
  EXPECT_EQ(probe(folder / "clip (sound).m4a", "-show_entries stream=channels"), "1\n");
  EXPECT_EQ(driver.close(), 0);
}

TEST_F(SaveJobs, ACancelLeavesNothingBehind) {
  const auto clip = copy_clip();
  ASSERT_FALSE(clip.empty());
  testing::HeadlessDriver driver(home);
  Save save;
  save.answer = answer_text(driver.call(
      1, "edit_export", R"({"request":)" + request(clip, "video", several_runs()) + "}"));
  ASSERT_EQ(save.answer, "ok: null");
  // The first two events come from the command, the next from the running job.
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(driver.event("player://edit"));
  EXPECT_EQ(answer_text(driver.call(2, "edit_cancel")), "ok: null");
  while (auto e = driver.event("player://edit")) {
    if (e->find("state")->as_string() == "running") continue;
    save.final = *e;
    break;
  }
  EXPECT_EQ(save.state(), "cancelled");
  EXPECT_EQ(json::to_json(save.final), R"({"state":"cancelled","kind":"video","progress":0.0})");
  EXPECT_EQ(names_in(folder), std::set<std::string>{"clip.mp4"});
  // With no job left, a cancel changes nothing.
  EXPECT_EQ(answer_text(driver.call(3, "edit_cancel")), "ok: null");
  EXPECT_EQ(driver.close(), 0);
}

TEST_F(SaveJobs, AQuitDuringASaveEndsInTimeAndLeavesNoWorkFolder) {
  const auto clip = copy_clip();
  ASSERT_FALSE(clip.empty());
  testing::HeadlessDriver driver(home);
  EXPECT_EQ(answer_text(driver.call(
                1, "edit_export", R"({"request":)" + request(clip, "video", several_runs()) + "}")),
            "ok: null");
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(driver.event("player://edit"));
  EXPECT_EQ(driver.close(), 0);
  EXPECT_EQ(names_in(folder), std::set<std::string>{"clip.mp4"});
}

// An export that is still probing holds the job slot; a tool that never answers must not hold
// up the quit.
TEST_F(SaveJobs, AQuitWhileASaveChecksItsRequestEndsInTime) {
  const auto clip = copy_clip();
  ASSERT_FALSE(clip.empty());
  const auto hold = home / "hold";
  const auto started = home / "started";
  testing::write_file(hold, "");
  // An ffprobe that waits until the test lets it go.
  const auto program =
      testing::program_with_tools(home / "program", "",
                                  "#!/bin/sh\ntouch '" + started.string() + "'\nwhile [ -e '" +
                                      hold.string() + "' ]; do sleep 0.05; done\n");
  testing::HeadlessOptions options;
  options.program = program.string();
  // A probe read in the program's own process can't be held; one by ffprobe (where FFmpeg's
  // library does not load) can.
  options.env = {"ZUVAN_EDIT_BY_TOOLS=1"};
  testing::HeadlessDriver driver(home, {}, options);
  driver.send(1, "edit_export", R"({"request":)" + request(clip, "video") + "}");
  ASSERT_TRUE(testing::wait_until([&] { return fs::exists(started); }));
  EXPECT_EQ(driver.close(), 0);
  fs::remove(hold);
  EXPECT_EQ(names_in(folder), std::set<std::string>{"clip.mp4"});
}

TEST_F(SaveJobs, AFolderThatCanNotBeWrittenSendsTheResultToTheVideosFolder) {
  const bool root = ::geteuid() == 0;
  if (root && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "root without setpriv";
  const auto clip = copy_clip();
  ASSERT_FALSE(clip.empty());
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  // The user's Videos folder, as the desktop names it.
  const auto videos = home / "my videos";
  fs::create_directories(home / "config");
  testing::write_file(home / "config" / "user-dirs.dirs",
                      "XDG_VIDEOS_DIR=\"" + videos.string() + "\"\n");
  testing::HeadlessOptions options;
  std::vector<std::string> args;
  if (root) {
    // Root writes anywhere unless it gives up overriding permissions.
    options.program = "/usr/bin/setpriv";
    args = {"--inh-caps=-dac_override,-dac_read_search",
            "--bounding-set=-dac_override,-dac_read_search", ZUVAN_HEADLESS};
  }
  testing::HeadlessDriver driver(home, args, options);
  const auto save =
      run_save(driver, 1, request(clip, "video", R"("ops":[{"type":"remove","from":0,"to":4}])"));
  ASSERT_EQ(save.state(), "done") << save.answer << save.error();
  const auto out = videos / "Zuvan";
  EXPECT_EQ(save.list("outputs"), std::vector<std::string>{(out / "clip (edited).mp4").string()});
  EXPECT_EQ(save.list("notes"), (std::vector<std::string>{
                                    "This file's chapters aren't kept when it is cut.",
                                    "The video's folder can't be written to, so the result is in " +
                                        out.string() + "."}));
  EXPECT_NEAR(duration_of(out / "clip (edited).mp4"), 26, 0.2);
  EXPECT_EQ(names_in(out), std::set<std::string>{"clip (edited).mp4"});
  EXPECT_EQ(names_in(folder), std::set<std::string>{"clip.mp4"});
  EXPECT_EQ(driver.close(), 0);
  ::chmod(folder.c_str(), 0755);
}

// A result reaches the disk before it takes its name, and its name after: a crash of the
// machine right after the save finds the whole file or none, never a short one. What the
// program flushes and moves is watched through the flush_log library (a crash can't be made in
// a test): each result was flushed while still in the work folder, its move came next, then a
// flush of the folder it went to.
TEST_F(SaveJobs, AResultIsFlushedBeforeItTakesItsNameAndItsFolderAfter) {
  const auto clip = copy_clip();
  ASSERT_FALSE(clip.empty());
  const auto log = home / "flushes.log";
  testing::HeadlessOptions options;
  options.env = {"LD_PRELOAD=" + std::string(FLUSH_LOG_PRELOAD), "ZUVAN_FLUSH_LOG=" + log.string(),
                 // A sanitized program lets the library come before its runtime.
                 "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
  testing::HeadlessDriver driver(home, {}, options);
  const std::string kinds[] = {"video", "split"};
  int id = 1;
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind);
    fs::remove(log);
    const auto save =
        run_save(driver, id++,
                 request(clip, kind,
                         kind == "split" ? R"("splitEvery":10)"
                                         : R"("ops":[{"type":"remove","from":5,"to":10}])"));
    ASSERT_EQ(save.state(), "done") << save.answer << save.error();
    std::vector<std::string> lines;
    std::istringstream in(testing::read_file(log));
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    const auto outputs = save.list("outputs");
    ASSERT_FALSE(outputs.empty());
    for (const auto& output : outputs) {
      SCOPED_TRACE(output);
      // "rename {work folder}/{file} {output}"
      const auto moved = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.starts_with("rename ") && l.ends_with(" " + output);
      });
      ASSERT_NE(moved, lines.end());
      const std::string from = moved->substr(7, moved->size() - 7 - output.size() - 1);
      EXPECT_TRUE(fs::path(from).parent_path().filename().string().starts_with(".zuvan-edit-"))
          << from;
      EXPECT_NE(std::find(lines.begin(), moved, "fsync " + from), moved)
          << "the result was not flushed before its move";
      EXPECT_NE(std::find(moved, lines.end(), "fsync " + folder.string()), lines.end())
          << "the folder was not flushed after the move";
    }
  }
  EXPECT_EQ(driver.close(), 0);
}

// A result is flushed to the disk while it is checked; the system tells a write that failed on
// its way to the disk to the first flush after it alone, so a flush that fails there fails the
// save (a later flush would succeed and hand over a file with a hole). Each kind of save, the
// first flush of every file in the work folder failing: the save fails in its words and leaves
// nothing.
TEST_F(SaveJobs, AResultWhoseFlushFailsIsNotHandedOver) {
  const auto clip = copy_clip();
  ASSERT_FALSE(clip.empty());
  const auto second = media(clip, "second.mp4");
  testing::HeadlessOptions options;
  options.env = {"LD_PRELOAD=" + std::string(FLUSH_LOG_PRELOAD), "ZUVAN_FLUSH_FAIL=/.zuvan-edit-",
                 // A sanitized program lets the library come before its runtime.
                 "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
  testing::HeadlessDriver driver(home, {}, options);
  struct Case {
    std::string name;
    std::string request;
    std::string error;
  };
  const Case cases[] = {
      {"one stretch", request(clip, "video", R"("ops":[{"type":"keep","from":4,"to":12}])"),
       "could not save the result: Input/output error (os error 5)"},
      {"pieces", request(clip, "video", R"("ops":[{"type":"remove","from":5,"to":10}])"),
       "could not save the result: Input/output error (os error 5)"},
      {"sound", request(clip, "audio"),
       "could not save the result: Input/output error (os error 5)"},
      {"split", request(clip, "split", R"("splitEvery":10)"),
       "could not save a part: Input/output error (os error 5)"},
      {"join", request(clip, "join", R"("join":[)" + text(second) + "]"),
       "could not save the result: Input/output error (os error 5)"},
  };
  int id = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto save = run_save(driver, id++, c.request);
    EXPECT_EQ(save.state(), "failed") << save.answer;
    EXPECT_EQ(save.error(), c.error);
    EXPECT_EQ(names_in(folder), (std::set<std::string>{"clip.mp4", "second.mp4"}));
  }
  EXPECT_EQ(driver.close(), 0);
}

TEST_F(SaveJobs, WhatTheCommandsRefuseAndWhatFailsInTheJob) {
  const auto clip = copy_clip();
  const auto raw_source = testing::raw_h264_stream();
  ASSERT_FALSE(clip.empty() || raw_source.empty());
  const auto raw = media(raw_source, "stream.h264");
  struct Case {
    std::string request;
    std::string answer;  // of the command
    std::string error;   // of the failed job
  };
  const Case cases[] = {
      {request(clip, "gif"), "err: Mark a start and an end for the clip first.", ""},
      {request(folder / "gone.mp4", "video"),
       "err: File not found: " + (folder / "gone.mp4").string(), ""},
      {request(raw, "video", R"("rotate":90)"),
       "err: Raw video streams can only be converted to MP4 (no cuts or other changes).", ""},
      {request(clip, "video", R"("audio":[9])"), "ok: null", "A chosen track isn't in this file."},
      {request(clip, "split", R"("splitEvery":10,"audio":[9])"), "ok: null",
       "A chosen track isn't in this file."},
      {request(clip, "split", R"("splitEvery":9.5)"),
       "err: Parts must be at least 10 seconds long.", ""},
      {request(clip, "join", R"("join":[])"), "ok: null",
       "Choose at least one more video to join."},
      {request(clip, "clip", R"("clip":{"from":1,"to":33,"width":160})"),
       "err: The clip is outside the video.", ""},
      {request(clip, "gif", R"("clip":{"from":1,"to":3,"width":160,"fps":40})"),
       "err: Choose 5 to 30 frames per second.", ""},
      // A raw stream has no length to place split points in: its own sentence comes first.
      {request(raw, "split", R"("splitAt":[2])"),
       "err: Convert this raw stream to MP4 first; then it can be split.", ""},
      {request(raw, "split", R"("splitEvery":9.5)"),
       "err: Convert this raw stream to MP4 first; then it can be split.", ""},
  };
  testing::HeadlessDriver driver(home);
  int id = 1;
  for (const auto& c : cases) {
    const auto save = run_save(driver, id++, c.request);
    EXPECT_EQ(save.answer, c.answer) << c.request;
    if (!c.error.empty()) {
      EXPECT_EQ(save.state(), "failed") << c.request;
      EXPECT_EQ(save.error(), c.error) << c.request;
    }
  }
  // A second save while one runs is refused; the first goes on.
  driver.forget_read_lines();
  EXPECT_EQ(
      answer_text(driver.call(id++, "edit_export",
                              R"({"request":)" + request(clip, "video", several_runs()) + "}")),
      "ok: null");
  EXPECT_EQ(answer_text(
                driver.call(id++, "edit_export", R"({"request":)" + request(clip, "audio") + "}")),
            "err: Another save is still running. Wait for it, or cancel it.");
  const auto first = collect(driver, Save{});
  EXPECT_EQ(first.state(), "done") << first.error();

  // A raw stream is wrapped into MP4 whatever format is asked for; its length is unknown
  // while the player has not indexed it.
  const auto wrapped = run_save(driver, id++, request(raw, "video", R"("format":"mkv")"), -1);
  ASSERT_EQ(wrapped.state(), "done") << wrapped.answer << wrapped.error();
  const auto mp4 = folder / "stream (edited).mp4";
  EXPECT_EQ(wrapped.list("outputs"), std::vector<std::string>{mp4.string()});
  EXPECT_NE(probe(mp4, "-show_entries format=format_name").find("mp4"), std::string::npos);
  EXPECT_NEAR(duration_of(mp4), 4, 0.2);
  EXPECT_EQ(driver.close(), 0);
}

}  // namespace
}  // namespace zuvan
