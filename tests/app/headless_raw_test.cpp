// Container-less H.264 streams in the zuvan-headless program: what the page hears of one, a
// seek that reopens it, and a stream left while its index is still being built.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <thread>

#include "core/json_reader.h"
#include "core/json_writer.h"
#include "support/headless.h"
#include "support/media.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/waits.h"

namespace zuvan {
namespace {

// A frame of the test streams (25 a second), with room for the rounding of the times the
// engine reports: a seek may land a frame after the point asked for.
constexpr double kOneFrame = 0.04 + 1e-9;

namespace fs = std::filesystem;
using testing::HeadlessDriver;
using testing::path_is;

bool is_complete(const json::Value& raw) {
  const auto* c = raw.find("complete");
  return c != nullptr && c->kind() == json::Kind::Bool && c->as_bool();
}

std::uint64_t keypoints(const json::Value& raw) {
  const auto* k = raw.find("keypoints");
  return k != nullptr && k->kind() == json::Kind::Int ? k->as_integer().magnitude : 0;
}

bool names(const json::Value& prop, const char* name) {
  const auto* n = prop.find("name");
  return n != nullptr && n->kind() == json::Kind::String && n->as_string() == name;
}

// A picture as 320x240 grey levels, decoded by ffmpeg from `input` (with its options). Read
// from a file: the bytes may be any value, black ones (0) included.
std::string grey_picture(const std::string& input, const std::string& filter = "") {
  const testing::TempDir tmp;
  const fs::path out = tmp / "grey.raw";
  (void)std::system(("ffmpeg -nostdin -v error " + input + " -vf '" + filter +
                     "scale=320:240,format=gray' -frames:v 1 -f rawvideo '" + out.string() + "'")
                        .c_str());
  return testing::read_file(out);
}

double mean_difference(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return std::numeric_limits<double>::infinity();
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    sum += std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]));
  return sum / static_cast<double>(a.size());
}

TEST(HeadlessRawStream, OpensWithItsLengthAndSeeksToTheFrameAsked) {
  testing::TempDir home;
  const fs::path stream = home / "clip.h264";
  // A key frame every second, with B-frames between.
  ASSERT_TRUE(testing::make_raw_stream(stream, "25", 10, "-g 25 -bf 2"));

  HeadlessDriver driver(home);
  ASSERT_TRUE(driver.process().started());
  int id = 0;
  const auto opened = driver.open_when_started(id, stream.string());
  ASSERT_TRUE(opened.find("ok")) << json::to_json(opened);
  const auto first = driver.event("player://raw");
  ASSERT_TRUE(first && first->kind() == json::Kind::Object);
  EXPECT_EQ(json::to_json(*first),
            R"({"fps":25.0,"keypoints":0,"keypointInterval":null,"complete":false})");
  const auto indexed = driver.event("player://raw", is_complete);
  ASSERT_TRUE(indexed);
  EXPECT_EQ(json::to_json(*indexed),
            R"({"fps":25.0,"keypoints":10,"keypointInterval":1.0,"complete":true})");
  ASSERT_TRUE(
      driver.event("player://ready", [&](const json::Value& p) { return path_is(p, stream); }));
  // The engine's own guess may come before the index is done; the index's length stays.
  const auto wait_for_length = [&] {
    double length = -1;
    testing::wait_until(
        [&] {
          const auto d = driver.prop(++id, "duration");
          if (d.is_number()) length = d.number_as_double();
          return d.is_number();
        },
        testing::kStuckLimit, std::chrono::milliseconds(50));
    return length;
  };
  EXPECT_EQ(wait_for_length(), 10.0);
  const auto snapshot = driver.call(++id, "get_snapshot");
  EXPECT_EQ(json::to_json(*snapshot.find("ok")->find("raw")), json::to_json(*indexed));

  // A subtitle file added twice is added again once after the reopen.
  const fs::path subs = home / "added.srt";
  testing::write_file(subs,
                      "1\n00:00:00,000 --> 00:00:09,000\nHello from the added subtitle file\n");
  const std::string add = R"({"path":)" + json::to_string_literal(subs.string()) + "}";
  for (int i = 0; i < 2; ++i) {
    const auto added = driver.call(++id, "add_subtitle", add);
    ASSERT_TRUE(added.find("ok")) << json::to_json(added);
  }

  ASSERT_TRUE(driver.call(++id, "mpv_command", R"({"args":["set","pause","yes"]})").find("ok"));
  const auto seek = driver.call(++id, "mpv_command", R"({"args":["seek","5","absolute"]})");
  ASSERT_TRUE(seek.find("ok")) << json::to_json(seek);
  const auto landed = driver.event("player://prop", [](const json::Value& p) {
    if (!names(p, "time-pos") || !p.find("value")->is_number()) return false;
    return std::abs(p.find("value")->number_as_double() - 5) < 0.5;
  });
  ASSERT_TRUE(landed);
  EXPECT_NEAR(landed->find("value")->number_as_double(), 5, kOneFrame);
  EXPECT_NEAR(testing::number_or(driver.prop(++id, "time-pos"), -1), 5, kOneFrame);
  EXPECT_EQ(wait_for_length(), 10.0);
  // The external subtitle tracks of the reopened stream, and how many of them are selected.
  const auto external_subs = [&] {
    std::pair<int, int> found{0, 0};
    const auto list = driver.prop(++id, "track-list");
    if (list.kind() != json::Kind::Array) return found;
    for (const auto& track : list.items()) {
      const auto* type = track.find("type");
      const auto* external = track.find("external");
      const auto* selected = track.find("selected");
      if (type == nullptr || type->kind() != json::Kind::String || type->as_string() != "sub" ||
          external == nullptr || external->kind() != json::Kind::Bool || !external->as_bool())
        continue;
      ++found.first;
      if (selected != nullptr && selected->kind() == json::Kind::Bool && selected->as_bool())
        ++found.second;
    }
    return found;
  };
  std::pair<int, int> readded;
  testing::wait_until(
      [&] {
        return (readded = external_subs()) == std::pair<int, int>{1, 1};
      },
      testing::kStuckLimit, std::chrono::milliseconds(50));
  EXPECT_EQ(readded, (std::pair<int, int>{1, 1}));

  // The picture shown is frame 125, not one of its neighbours.
  const auto shot = driver.call(++id, "screenshot", R"({"withSubtitles":false})");
  ASSERT_TRUE(shot.find("ok") && shot.find("ok")->kind() == json::Kind::String)
      << json::to_json(shot);
  const std::string shown = grey_picture("-i '" + shot.find("ok")->as_string() + "'");
  int closest = -1;
  double best = std::numeric_limits<double>::infinity();
  for (int frame = 123; frame <= 127; ++frame) {
    const double d =
        mean_difference(shown, grey_picture("-f h264 -framerate 25 -i '" + stream.string() + "'",
                                            "select=eq(n\\," + std::to_string(frame) + "),"));
    if (d < best) {
      best = d;
      closest = frame;
    }
  }
  EXPECT_EQ(closest, 125) << "mean difference " << best;

  // The subtitle added before the reopen shows on it (read whole, not from the stream's key
  // point on).
  const auto with_subs = driver.call(++id, "screenshot", R"({"withSubtitles":true})");
  ASSERT_TRUE(with_subs.find("ok") && with_subs.find("ok")->kind() == json::Kind::String)
      << json::to_json(with_subs);
  EXPECT_GT(mean_difference(shown, grey_picture("-i '" + with_subs.find("ok")->as_string() + "'")),
            1.0);
  EXPECT_EQ(driver.close(), 0);
}

// A click on the seek bar sends a key-frame seek at the press and an exact one at the release,
// both to the point clicked: the stream lands on the key point nearest it, once.
TEST(HeadlessRawStream, AClickOnTheSeekBarLandsOnTheKeyPointNearestIt) {
  testing::TempDir home;
  const fs::path stream = home / "clip.h264";
  // A key frame every 2 s.
  ASSERT_TRUE(testing::make_raw_stream(stream, "25", 20, "-g 50 -keyint_min 50 -sc_threshold 0"));

  HeadlessDriver driver(home);
  ASSERT_TRUE(driver.process().started());
  int id = 0;
  ASSERT_TRUE(driver.open_when_started(id, stream.string()).find("ok"));
  const auto indexed = driver.event("player://raw", is_complete);
  ASSERT_TRUE(indexed);
  ASSERT_EQ(keypoints(*indexed), 10u) << json::to_json(*indexed);
  ASSERT_TRUE(
      driver.event("player://ready", [&](const json::Value& p) { return path_is(p, stream); }));
  ASSERT_TRUE(driver.call(++id, "mpv_command", R"({"args":["set","pause","yes"]})").find("ok"));

  const std::pair<const char*, double> clicks[] = {
      {"1.990", 2}, {"5.200", 6}, {"9.400", 10}, {"13.900", 14}, {"10.800", 10}};
  for (const auto& [clicked, nearest] : clicks) {
    SCOPED_TRACE(clicked);
    for (const char* mode : {"absolute+keyframes", "absolute+exact"}) {
      const auto sent =
          driver.call(++id, "mpv_command",
                      std::string(R"({"args":["seek",")") + clicked + R"(",")" + mode + R"("]})");
      ASSERT_TRUE(sent.find("ok")) << json::to_json(sent);
    }
    const auto landed = driver.event("player://prop", [&](const json::Value& p) {
      return names(p, "time-pos") && p.find("value")->is_number() &&
             std::abs(p.find("value")->number_as_double() - nearest) < kOneFrame;
    });
    ASSERT_TRUE(landed);
    EXPECT_NEAR(testing::number_or(driver.prop(++id, "time-pos"), -1), nearest, kOneFrame);
  }
  EXPECT_EQ(driver.close(), 0);
}

// The mean difference of two 320x240 grey pictures over rows `from` to `to`.
double rows_difference(const std::string& a, const std::string& b, int from, int to) {
  constexpr int kWidth = 320;
  if (a.size() != b.size() || a.size() < static_cast<std::size_t>(to * kWidth)) {
    return std::numeric_limits<double>::infinity();
  }
  double sum = 0;
  for (std::size_t i = static_cast<std::size_t>(from * kWidth);
       i < static_cast<std::size_t>(to * kWidth); ++i)
    sum += std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]));
  return sum / ((to - from) * kWidth);
}

// After every reopen, a subtitle file added to the stream is in time with the position the
// page is told: its cue of 0 to 2 s is drawn at the top, its cue of 6 to 8 s at the bottom.
// The page's subtitle delay stays its own.
TEST(HeadlessRawStream, AddedSubtitlesKeepTimeAfterEachReopen) {
  testing::TempDir home;
  const fs::path stream = home / "clip.h264";
  ASSERT_TRUE(testing::make_raw_stream(stream, "25", 10, "-g 25"));  // a key frame a second
  const fs::path subs = home / "cues.srt";
  testing::write_file(subs,
                      "1\n00:00:00,000 --> 00:00:02,000\n{\\an8}THE FIRST CUE AT THE TOP\n\n"
                      "2\n00:00:06,000 --> 00:00:08,000\nTHE LATER CUE AT THE BOTTOM\n");

  HeadlessDriver driver(home);
  ASSERT_TRUE(driver.process().started());
  int id = 0;
  ASSERT_TRUE(driver.open_when_started(id, stream.string()).find("ok"));
  ASSERT_TRUE(
      driver.event("player://ready", [&](const json::Value& p) { return path_is(p, stream); }));
  // Seeks need the key points: the index is complete (it may have been told before the ready).
  ASSERT_TRUE(testing::wait_until(
      [&] {
        const auto snapshot = driver.call(++id, "get_snapshot");
        const auto* raw = snapshot.find("ok") ? snapshot.find("ok")->find("raw") : nullptr;
        return raw != nullptr && is_complete(*raw);
      },
      std::chrono::seconds(10), std::chrono::milliseconds(50)));
  ASSERT_TRUE(
      driver
          .call(++id, "add_subtitle", R"({"path":)" + json::to_string_literal(subs.string()) + "}")
          .find("ok"));
  ASSERT_TRUE(driver.call(++id, "mpv_command", R"({"args":["set","pause","yes"]})").find("ok"));
  const auto picture = [&](bool with_subtitles) {
    const auto shot =
        driver.call(++id, "screenshot",
                    with_subtitles ? R"({"withSubtitles":true})" : R"({"withSubtitles":false})");
    const auto* path = shot.find("ok");
    EXPECT_TRUE(path && path->kind() == json::Kind::String) << json::to_json(shot);
    return path && path->kind() == json::Kind::String
               ? grey_picture("-i '" + path->as_string() + "'")
               : std::string();
  };

  struct Step {
    double target;
    bool top;     // the first cue shows
    bool bottom;  // the later cue shows
  };
  // Forwards, backwards and forwards again; each reopens at the key point of the target.
  const Step steps[] = {{6, false, true}, {1, true, false}, {4, false, false}, {7, false, true}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.target);
    const std::string seek =
        R"({"args":["seek",")" + std::to_string(step.target) + R"(","absolute"]})";
    ASSERT_TRUE(driver.call(++id, "mpv_command", seek).find("ok"));
    const auto landed = driver.event("player://prop", [&](const json::Value& p) {
      return names(p, "time-pos") && p.find("value")->is_number() &&
             std::abs(p.find("value")->number_as_double() - step.target) < 0.02;
    });
    ASSERT_TRUE(landed);
    // The position can read as the target a moment before the reopened stream shows: the
    // pictures are taken again until they show the cues of the target.
    double top = 0, bottom = 0;
    const bool cues_shown = testing::wait_until(
        [&] {
          const std::string bare = picture(false), drawn = picture(true);
          top = rows_difference(bare, drawn, 0, 80);
          bottom = rows_difference(bare, drawn, 160, 240);
          return (top > 0.5) == step.top && (bottom > 0.5) == step.bottom;
        },
        testing::kStuckLimit, std::chrono::milliseconds(100));
    EXPECT_TRUE(cues_shown) << "top " << top << ", bottom " << bottom;
    EXPECT_EQ(testing::number_or(driver.prop(++id, "sub-delay"), -1), 0.0);
  }
  EXPECT_EQ(driver.close(), 0);
}

// A stream of `copies` times the stream at `part`, one after the other (each copy starts with
// its parameter sets and a key frame, so the whole is one valid stream).
void repeat_stream(const fs::path& part, const fs::path& out, int copies) {
  const std::string bytes = testing::read_file(part);
  std::ofstream file(out, std::ios::binary);
  for (int i = 0; i < copies; ++i)
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(HeadlessRawStream, AFileOpenedWhileAStreamIsIndexedHearsNothingOfTheStream) {
  testing::TempDir home;
  const fs::path part = home / "part.h264";
  ASSERT_TRUE(testing::make_raw_stream(part, "25", 10, "-g 25"));
  // Some hundreds of megabytes, so that the index is still being built when the next file
  // opens.
  const fs::path big = home / "big.h264";
  const int copies = static_cast<int>(300'000'000 / fs::file_size(part)) + 1;
  repeat_stream(part, big, copies);
  const fs::path clip = home / "clip.mp4";
  ASSERT_TRUE(testing::make_clip(clip, 8));

  HeadlessDriver driver(home);
  ASSERT_TRUE(driver.process().started());
  int id = 0;
  ASSERT_TRUE(driver.open_when_started(id, big.string()).find("ok"));
  ASSERT_TRUE(
      driver.call(++id, "open_file", R"({"path":)" + json::to_string_literal(clip.string()) + "}")
          .find("ok"));
  // The clip's open tells the page that no raw stream is open.
  ASSERT_TRUE(driver.event("player://raw", [](const json::Value& p) { return p.is_null(); }));
  // From here on every raw event is kept for the look below (answers keep the events read
  // meanwhile): the clip's own length arrives, the big stream's never.
  double clip_length = -1;
  testing::wait_until(
      [&] {
        return std::abs((clip_length = testing::number_or(driver.prop(++id, "duration"), -1)) -
                        8) <= 0.1;
      },
      testing::kStuckLimit, std::chrono::milliseconds(50));
  EXPECT_NEAR(clip_length, 8, 0.1);
  const auto snapshot = driver.call(++id, "get_snapshot");
  EXPECT_TRUE(snapshot.find("ok")->find("raw")->is_null());

  // Then the ten seconds of the part alone: the raw events since the clip's open are the
  // part's, first without key points, then complete with its ten; none of the big stream.
  ASSERT_TRUE(
      driver.call(++id, "open_file", R"({"path":)" + json::to_string_literal(part.string()) + "}")
          .find("ok"));
  std::vector<std::uint64_t> seen;
  const auto indexed = driver.event("player://raw", [&](const json::Value& p) {
    seen.push_back(p.is_null() ? 0 : keypoints(p));
    return p.kind() == json::Kind::Object && is_complete(p);
  });
  ASSERT_TRUE(indexed);
  EXPECT_EQ(seen, (std::vector<std::uint64_t>{0, 10}))
      << "the big stream has " << static_cast<std::uint64_t>(copies) * 10 << " key points";
  EXPECT_EQ(testing::number_or(driver.prop(++id, "duration"), -1), 10.0);
  EXPECT_EQ(driver.close(), 0);
}

// A stream whose file changes after it was indexed (cut short, replaced, grown) is indexed
// again at the next seek: its length and key points are the new file's, and a seek past the
// end lands at its last key point, not at one of the file that was.
TEST(HeadlessRawStream, AStreamWhoseFileChangedIsIndexedAgainAtTheNextSeek) {
  testing::TempDir home;
  const fs::path twenty = home / "twenty.h264";
  const fs::path four = home / "four.h264";
  ASSERT_TRUE(testing::make_raw_stream(twenty, "25", 20, "-g 25"));
  ASSERT_TRUE(testing::make_raw_stream(four, "25", 4, "-g 25"));
  const fs::path stream = home / "stream.h264";
  const std::string four_bytes = testing::read_file(four);
  struct Case {
    const char* change;
    std::function<void()> apply;
    std::uint64_t keypoints;  // of the new file, one a second
  };
  const Case cases[] = {
      {"cut short in place", [&] { testing::write_file(stream, four_bytes); }, 4},
      {"another file renamed over it",
       [&] {
         fs::copy_file(four, home / "other.h264");
         fs::rename(home / "other.h264", stream);
       },
       4},
      {"grown in place",
       [&] { std::ofstream(stream, std::ios::binary | std::ios::app) << four_bytes; }, 24},
  };
  HeadlessDriver driver(home);
  ASSERT_TRUE(driver.process().started());
  int id = 0;
  const auto complete_with = [](std::uint64_t n) {
    return [n](const json::Value& p) {
      return p.kind() == json::Kind::Object && is_complete(p) && keypoints(p) == n;
    };
  };
  const std::string seek_past_the_end = R"({"args":["seek","8000","absolute"]})";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    fs::copy_file(twenty, stream, fs::copy_options::overwrite_existing);
    ASSERT_TRUE(driver.open_when_started(id, stream.string()).find("ok"));
    ASSERT_TRUE(driver.event("player://raw", complete_with(20)));
    ASSERT_TRUE(driver.call(++id, "mpv_command", R"({"args":["set","pause","yes"]})").find("ok"));
    c.apply();

    ASSERT_TRUE(driver.call(++id, "mpv_command", seek_past_the_end).find("ok"));
    const auto indexed = driver.event("player://raw", complete_with(c.keypoints));
    ASSERT_TRUE(indexed);
    EXPECT_EQ(testing::number_or(driver.prop(++id, "duration"), -1),
              static_cast<double>(c.keypoints));
    ASSERT_TRUE(driver.call(++id, "mpv_command", seek_past_the_end).find("ok"));
    const double last = static_cast<double>(c.keypoints - 1);
    const auto landed = driver.event("player://prop", [&](const json::Value& p) {
      return names(p, "time-pos") && p.find("value")->is_number() &&
             std::abs(p.find("value")->number_as_double() - last) < 0.5;
    });
    ASSERT_TRUE(landed);
    EXPECT_NEAR(landed->find("value")->number_as_double(), last, kOneFrame);
  }
  EXPECT_EQ(driver.close(), 0);
}

// The seek that finds a stream's file cut short is not lost: it lands once the file is indexed
// again, within the stream as it is now (a target past its new end counts as the end), with no
// second seek; the position never stays past the new end.
TEST(HeadlessRawStream, TheSeekThatFindsAFileCutShortLandsOnceItIsIndexedAgain) {
  testing::TempDir home;
  const fs::path twenty = home / "twenty.h264";
  const fs::path four = home / "four.h264";
  ASSERT_TRUE(testing::make_raw_stream(twenty, "25", 20, "-g 25"));  // a key frame a second
  ASSERT_TRUE(testing::make_raw_stream(four, "25", 4, "-g 25"));
  const fs::path stream = home / "stream.h264";
  struct Case {
    const char* seek;  // the engine command's arguments after "seek"
    double lands;      // at the key point of the target in the four seconds left
  };
  const Case cases[] = {
      {R"("2","absolute")", 2},
      {R"("8000","absolute")", 3},
      {R"("-5")", 3},  // from 15 s: 10 s, past the end
  };
  HeadlessDriver driver(home);
  ASSERT_TRUE(driver.process().started());
  int id = 0;
  const auto time_pos_near = [&](double at) {
    return [at](const json::Value& p) {
      return names(p, "time-pos") && p.find("value")->is_number() &&
             std::abs(p.find("value")->number_as_double() - at) < 0.5;
    };
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seek);
    fs::copy_file(twenty, stream, fs::copy_options::overwrite_existing);
    ASSERT_TRUE(driver.open_when_started(id, stream.string()).find("ok"));
    ASSERT_TRUE(driver.event("player://raw", [](const json::Value& p) {
      return p.kind() == json::Kind::Object && is_complete(p) && keypoints(p) == 20;
    }));
    ASSERT_TRUE(driver.call(++id, "mpv_command", R"({"args":["set","pause","yes"]})").find("ok"));
    ASSERT_TRUE(
        driver.call(++id, "mpv_command", R"({"args":["seek","15","absolute"]})").find("ok"));
    ASSERT_TRUE(driver.event("player://prop", time_pos_near(15)));
    testing::write_file(stream, testing::read_file(four));

    ASSERT_TRUE(driver.call(++id, "mpv_command", std::string(R"({"args":["seek",)") + c.seek + "]}")
                    .find("ok"));
    const auto landed = driver.event("player://prop", time_pos_near(c.lands));
    ASSERT_TRUE(landed) << "the seek was lost";
    EXPECT_NEAR(landed->find("value")->number_as_double(), c.lands, kOneFrame);
    EXPECT_EQ(testing::number_or(driver.prop(++id, "duration"), -1), 4.0);
    EXPECT_LE(testing::number_or(driver.prop(++id, "time-pos"), 99), 4.0);
  }
  EXPECT_EQ(driver.close(), 0);
}

// A stream whose file was emptied after it was indexed, paused or playing: the seek that finds
// it (paused), or the next position the engine reports (playing), so says that the file can no
// longer be played, the position and the length go to 0 and stay there (whatever the engine
// still plays of what it had read), and a later seek is refused with the same sentence instead
// of being answered and dropped.
TEST(HeadlessRawStream, AStreamWhoseFileWasEmptiedIsSaidAndHeldAtZero) {
  const std::string sentence =
      "This file can no longer be played: it was emptied or changed after it was opened.";
  for (const bool playing : {false, true}) {
    SCOPED_TRACE(playing ? "playing" : "paused");
    testing::TempDir home;
    const fs::path stream = home / "stream.h264";
    ASSERT_TRUE(testing::make_raw_stream(stream, "25", 20, "-g 25"));
    HeadlessDriver driver(home);
    ASSERT_TRUE(driver.process().started());
    int id = 0;
    ASSERT_TRUE(driver.open_when_started(id, stream.string()).find("ok"));
    ASSERT_TRUE(driver.event("player://raw", [](const json::Value& p) {
      return p.kind() == json::Kind::Object && is_complete(p) && keypoints(p) == 20;
    }));
    if (!playing) {
      ASSERT_TRUE(driver.call(++id, "mpv_command", R"({"args":["set","pause","yes"]})").find("ok"));
      ASSERT_TRUE(
          driver.call(++id, "mpv_command", R"({"args":["seek","15","absolute"]})").find("ok"));
    }
    // Paused at 15 s, or playing past 1 s.
    ASSERT_TRUE(driver.event("player://prop", [&](const json::Value& p) {
      if (!names(p, "time-pos") || !p.find("value")->is_number()) return false;
      const double at = p.find("value")->number_as_double();
      return playing ? at > 1 : std::abs(at - 15) < 0.5;
    }));
    fs::resize_file(stream, 0);

    if (!playing) {
      ASSERT_TRUE(
          driver.call(++id, "mpv_command", R"({"args":["seek","5","absolute"]})").find("ok"));
    }
    const auto said = driver.event("player://error", [&](const json::Value& p) {
      const auto* message = p.find("message");
      return message != nullptr && message->kind() == json::Kind::String &&
             message->as_string() == sentence;
    });
    ASSERT_TRUE(said) << "the emptied file was not named";
    EXPECT_TRUE(path_is(*said, stream.string()));
    const auto refused = driver.call(++id, "mpv_command", R"({"args":["seek","2","absolute"]})");
    const auto* err = refused.find("err");
    ASSERT_NE(err, nullptr) << "a seek in nothing was answered ok";
    EXPECT_EQ(err->as_string(), sentence);
    EXPECT_EQ(testing::number_or(driver.prop(++id, "time-pos"), -1), 0.0);
    EXPECT_EQ(testing::number_or(driver.prop(++id, "duration"), -1), 0.0);
    EXPECT_EQ(driver.close(), 0);
  }
}

}  // namespace
}  // namespace zuvan
