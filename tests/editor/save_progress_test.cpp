// A save's progress and its ffmpeg runs: the throttled "running" events, ffmpeg's progress
// lines, cancelling, and failures, with small shell scripts standing in for ffmpeg (or
// starting the real one, to force a fault).
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "editor/jobs/edit_job.h"
#include "editor/jobs/ffmpeg_run.h"
#include "editor/model/output_names.h"
#include "editor/model/save_progress.h"
#include "editor/model/tool_failure.h"
#include "editor/run/edit_tools.h"
#include "support/edit_media.h"
#include "support/recorder.h"
#include "support/temp_dir.h"
#include "support/waits.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(SaveProgress, ProgressLinesAndFractions) {
  struct Line {
    const char* line;
    std::optional<double> seconds;
  };
  for (const auto& c :
       {Line{"out_time_us=2500000", 2.5}, Line{"out_time_us= 1000000 ", 1.0},
        Line{"out_time_us=N/A", {}}, Line{"out_time_us=", {}}, Line{"out_time_ms=2500000", {}},
        Line{"progress=end", {}}, Line{"out_time_us=-2000000", -2.0}}) {
    EXPECT_EQ(progress_seconds(c.line), c.seconds) << c.line;
  }
  struct Fraction {
    double seconds, span, offset, total, fraction;
  };
  for (const auto& c :
       {Fraction{5, 10, 0, 20, 0.25}, Fraction{15, 10, 0, 20, 0.5}, Fraction{-3, 10, 10, 20, 0.5},
        Fraction{5, 10, 20, 20, 1}, Fraction{5, -1, 0, 20, 0}, Fraction{NAN, 10, 0, 20, 0}}) {
    EXPECT_EQ(run_fraction(c.seconds, c.span, c.offset, c.total), c.fraction) << c.seconds;
  }
  EXPECT_EQ(ffmpeg_prefix(), (std::vector<std::string>{"-hide_banner", "-nostdin", "-v", "error",
                                                       "-y", "-progress", "pipe:1", "-nostats"}));
}

TEST(SaveProgress, TheThrottle) {
  struct Case {
    std::chrono::milliseconds since;
    double last;
    double fraction;
    bool due;
  };
  const Case cases[] = {
      {100ms, 0.001, 0.005, false}, {100ms, 0.001, 0.01, false}, {150ms, 0.5, 0.4, true},
      {149ms, 0.5, 0.4, false},     {0ms, 0.9, 1.0, true},       {50ms, 0.10, 0.11, false},
      {50ms, 0.10, 0.13, true},     {0ms, 0.5, NAN, true},       {0ms, -1, 0, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(progress_due(c.since, c.last, c.fraction), c.due) << c.last << " " << c.fraction;
}

std::vector<double> progress_of(const testing::EventRecorder& recorder) {
  std::vector<double> out;
  for (const auto& e : recorder.named("player://edit")) {
    const auto v = e.value();
    EXPECT_EQ(v.find("state")->as_string(), "running");
    out.push_back(v.find("progress")->number_as_double());
  }
  return out;
}

TEST(SaveProgress, TheReporterSendsTheFirstCallRisesAndTheEnd) {
  testing::EventRecorder recorder;
  auto app = std::make_shared<HeadlessApp>(recorder.sink());
  const auto t0 = std::chrono::steady_clock::now();
  ProgressReporter reporter(app, ExportKind::Audio, false);
  reporter.report_at(0.001, t0);
  reporter.report_at(0.005, t0 + 40ms);
  reporter.report_at(0.01, t0 + 90ms);
  reporter.report_at(0.012, t0 + 250ms);  // by the clock
  reporter.report_at(0.10, t0 + 260ms);
  reporter.report_at(0.11, t0 + 310ms);
  reporter.report_at(0.13, t0 + 320ms);
  reporter.report_at(1.0, t0 + 321ms);
  reporter.report_at(1.0, t0 + 322ms);
  ProgressReporter unknown(app, ExportKind::Video, true);
  unknown.report_at(0.5, t0);
  EXPECT_EQ(progress_of(recorder), (std::vector<double>{0.001, 0.012, 0.10, 0.13, 1.0, 1.0, -1}));
  EXPECT_EQ(recorder.events().back().payload,
            R"({"state":"running","kind":"video","progress":-1.0})");
}

// A stand-in for ffmpeg: `body` runs after it has written its arguments to "args".
class FakeFfmpeg : public ::testing::Test {
 protected:
  fs::path tool(const std::string& body) {
    const auto path = dir / "ffmpeg";
    testing::write_file(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (dir / "args").string() +
                                  "'\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  testing::TempDir dir;
  testing::EventRecorder recorder;
  std::shared_ptr<HeadlessApp> app = std::make_shared<HeadlessApp>(recorder.sink());
};

TEST_F(FakeFfmpeg, RunsMapOntoTheirShareOfTheJob) {
  EditJob job(app, ExportKind::Video, 30);
  const auto first = tool(
      "echo out_time_us=3000000; echo out_time_us=abc; echo out_time_us=15000000; echo "
      "progress=end");
  ASSERT_TRUE(run_ffmpeg(job, first, {"-i", "in", "out"}, 10).ok());
  EXPECT_EQ(testing::read_file(dir / "args"),
            "-hide_banner\n-nostdin\n-v\nerror\n-y\n-progress\npipe:1\n-nostats\n-i\nin\nout\n");
  EXPECT_EQ(job.done.copy(), 10);
  const auto second = tool("echo out_time_us=-5000000; echo out_time_us=10000000");
  ASSERT_TRUE(run_ffmpeg(job, second, {}, 20).ok());
  EXPECT_EQ(job.done.copy(), 30);
  // Each value is sent once or more (a repeat only by the clock); none lies outside the runs'
  // shares.
  auto sent = progress_of(recorder);
  sent.erase(std::unique(sent.begin(), sent.end()), sent.end());
  EXPECT_EQ(sent, (std::vector<double>{0.1, 10.0 / 30, 20.0 / 30, 1.0}));
}

TEST_F(FakeFfmpeg, FailuresAndCancels) {
  struct Case {
    const char* what;
    std::string body;
    bool cancel_first;
    std::string error;
  };
  const Case cases[] = {
      {"a full disk", "echo 'x.mp4: No space left on device' >&2; exit 1", false,
       "The disk is full."},
      {"a last line cut inside a character", "printf 'first\\nlast \\303' >&2; exit 1", false,
       "The editing tool stopped: last \xEF\xBF\xBD"},
      {"killed by a signal", "kill -9 $$", false, "The editing tool stopped unexpectedly."},
      {"cancelled before the start", "touch '" + (dir / "ran").string() + "'", true, "Cancelled."},
  };
  for (const auto& c : cases) {
    EditJob job(app, ExportKind::Video, 10);
    if (c.cancel_first) cancel_edit_job(job);
    const auto ran = run_ffmpeg(job, tool(c.body), {}, 10);
    EXPECT_EQ(ran.ok() ? "" : ran.error(), c.error) << c.what;
    EXPECT_EQ(job.done.copy(), 0) << c.what;
  }
  EXPECT_FALSE(fs::exists(dir / "ran"));
  EditJob job(app, ExportKind::Video, 10);
  const auto missing = run_ffmpeg(job, dir / "none", {}, 10);
  EXPECT_EQ(missing.ok() ? "" : missing.error(),
            "could not start the editing tool: No such file or directory (os error 2)");
}

// A join of many MOV pieces, each after the first opened without a decoder, whose tool the
// real ffmpeg is: its refusals of the decoders (some 270 bytes a piece, more than the kept
// error output for 300 pieces) are no fault, and a real fault after them is said in its own
// words.
TEST_F(FakeFfmpeg, AJoinOfManyPiecesFailsInTheToolsOwnWords) {
  const auto piece = testing::shared_media(
      "join-piece.mov", testing::lavfi_picture(1, "64x64") + testing::lavfi_tone(1) +
                            testing::h264(25) + "-c:a aac -shortest");
  ASSERT_FALSE(piece.empty());
  const auto tools = find_edit_tools();
  ASSERT_TRUE(tools) << tools.error();
  const auto out = dir / "out";
  fs::create_directories(out);
  const auto list = dir / "pieces.ffconcat";
  testing::write_file(list, ffconcat_list(std::vector<std::string>(300, "file:" + piece.string()),
                                          std::vector<double>(300, 1.0)));
  const auto join = [&](const fs::path& tool) {
    EditJob job(app, ExportKind::Video, 300);
    const auto ran = run_ffmpeg(
        job, tool,
        {"-f", "concat", "-safe", "0", "-auto_convert", "0", "-i", "file:" + list.string(), "-map",
         "0", "-c", "copy", "-f", "mov", (out / "joined.mov").string()},
        300);
    return ran.ok() ? std::string() : ran.error();
  };
  const std::string real = tools->ffmpeg.string();
  ASSERT_EQ(join(tool("exec '" + real + "' \"$@\"")), "");
  const auto size = fs::file_size(out / "joined.mov");
  struct Case {
    const char* what;
    std::string body;
    std::string error;
  };
  const Case cases[] = {
      // The disk fills as the tool finishes the file, after all its pieces' refusals. (A
      // sanitized library lets itself come before the sanitizer's runtime.)
      {"the disk filled at the end",
       "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 LD_PRELOAD='" +
           std::string(FULL_DISK_PRELOAD) + "' ZUVAN_FULL_DISK_DIR='" + out.string() +
           "' ZUVAN_FULL_DISK_ROOM=" + std::to_string(size - 1) + " exec '" + real + "' \"$@\"",
       "The disk is full."},
      {"killed after its pieces", "'" + real + "' \"$@\"; kill -9 $$",
       "The editing tool stopped unexpectedly."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(join(tool(c.body)), c.error) << c.what;
}

TEST_F(FakeFfmpeg, ACancelKillsTheRunningTool) {
  EditJob job(app, ExportKind::Video, 10);
  // The tool reports once, then would run for ever.
  const auto path = tool("echo out_time_us=1000000; while :; do sleep 0.05; done");
  std::thread canceller([&] {
    if (recorder.wait_for("player://edit", nullptr, 60s)) cancel_edit_job(job);
  });
  const auto ran = run_ffmpeg(job, path, {}, 10);
  canceller.join();
  EXPECT_EQ(ran.ok() ? "" : ran.error(), "Cancelled.");
  EXPECT_EQ(job.done.copy(), 0);
  EXPECT_FALSE(job.child.copy().has_value());
}

// Runs side by side: each is told its name as its last argument; "started-{name}" marks its
// start, and `body` follows.
class SideBySide : public FakeFfmpeg {
 protected:
  fs::path side_tool(const std::string& body) {
    return tool("for a; do name=$a; done\ntouch '" + (dir / "started-").string() + "'$name\n" +
                body);
  }
  // Waits (at most a minute) until `count` runs have started.
  std::string wait_for_starts(int count) {
    return "i=0; while [ $(ls '" + dir.path().string() + "' | grep -c '^started-') -lt " +
           std::to_string(count) + " ]; do i=$((i+1)); [ $i -lt 3000 ] || exit 1; sleep 0.02; done";
  }
};

TEST_F(SideBySide, RunsTogetherEachInItsShare) {
  EditJob job(app, ExportKind::Video, 10);
  // No run ends before all three have started: run one after the other, they would fail.
  const auto path = side_tool(wait_for_starts(3) + "\necho out_time_us=${name}000000");
  ASSERT_TRUE(run_ffmpeg_together(job, path, {{"2"}, {"3"}, {"5"}}, {2, 3, 5}).ok());
  EXPECT_EQ(job.done.copy(), 10);
  const auto sent = progress_of(recorder);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), 1.0);
  EXPECT_TRUE(std::is_sorted(sent.begin(), sent.end()));
}

TEST_F(SideBySide, ACancelKillsEveryToolAndTheFirstFailureInOrderCounts) {
  {
    EditJob job(app, ExportKind::Video, 10);
    const auto path = side_tool("while :; do sleep 0.05; done");
    std::thread canceller([&] {
      testing::wait_until(
          [&] {
            int started = 0;
            for (const auto& e : fs::directory_iterator(dir.path()))
              started += e.path().filename().string().starts_with("started-");
            return started == 3;
          },
          testing::kStuckLimit);
      cancel_edit_job(job);
    });
    const auto ran = run_ffmpeg_together(job, path, {{"a"}, {"b"}, {"c"}}, {1, 1, 1});
    canceller.join();
    EXPECT_EQ(ran.ok() ? "" : ran.error(), "Cancelled.");
    EXPECT_EQ(job.done.copy(), 0);
    EXPECT_FALSE(job.child.copy().has_value());
    for (auto& slot : job.beside)
      EXPECT_FALSE(slot.copy().has_value());
  }
  // The second run fails first, the first one after it: the first one's failure is the save's.
  EditJob job(app, ExportKind::Video, 10);
  const std::string two_ended = (dir / "two-ended").string();
  const auto path = side_tool(
      "case $name in\n"
      "  one) i=0; while [ ! -e '" +
      two_ended +
      "' ] && [ $i -lt 3000 ]; do i=$((i+1)); "
      "sleep 0.02; done; echo 'one: No such file or directory' >&2; exit 1 ;;\n"
      "  two) echo 'two: Invalid data found when processing input' >&2; touch '" +
      two_ended +
      "'; exit 1 ;;\n"
      "esac");
  const auto ran = run_ffmpeg_together(job, path, {{"one"}, {"two"}, {"three"}}, {1, 1, 1});
  EXPECT_EQ(ran.ok() ? "" : ran.error(), describe_tool_failure("one: No such file or directory"));
  EXPECT_EQ(job.done.copy(), 0);
}

}  // namespace
}  // namespace zuvan
