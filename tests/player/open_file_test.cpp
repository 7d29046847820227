/*
 * Tests the helpers behind opening a file and the event loop: extension parsing and
 * transport-stream detection, whether a resume position is kept, two opens racing on the fake
 * engine, the conversion of engine property values to JSON, end-of-file messages, and the
 * raw-stream time offset and seek-settling window. Most tests are tables whose failures are tagged
 * with the case's input.
 */
#include "player/open_file.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "core/join_handle.h"
#include "engine/event_loop.h"
#include "engine/events.h"
#include "engine/player_state.h"
#include "engine/property_names.h"
#include "engine/raw_times.h"
#include "support/fake_engine.h"
#include "support/temp_dir.h"
#include "support/waits.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;

TEST(PathExtension, LastDotOfTheLastComponent) {
  struct Case {
    const char* path;
    std::optional<std::string_view> ext;
  };
  // Only the text after the last slash counts; a name whose one dot is its first character has no
  // extension, and a trailing dot gives an empty one.
  const Case cases[] = {
      {"/v/clip.M2TS", "M2TS"}, {"/v/.lnk", std::nullopt},
      {"/v/a.tar.gz", "gz"},    {"/v/noext", std::nullopt},
      {"/v/end.", ""},          {"/", std::nullopt},
      {"/v/..", std::nullopt},  {"/v.d/file", std::nullopt},
      {"rel.mkv", "mkv"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(path_extension(c.path), c.ext) << c.path;
  // The match ignores case ("MPEG"), needs a dot, and must be the whole extension, so "tsx" is
  // refused.
  EXPECT_TRUE(is_ts_like("/v/a.ts"));
  EXPECT_TRUE(is_ts_like("/v/a.MPEG"));
  EXPECT_FALSE(is_ts_like("/v/a.tsx"));
  EXPECT_FALSE(is_ts_like("/v/ts"));
}

TEST(ResumeAction, WhenAPositionIsKept) {
  using P = PropertyCache;
  // A missing time-pos is stored as JSON null, while a missing duration is left unset altogether.
  const auto props = [](std::optional<double> t, std::optional<double> d, bool eof = false,
                        bool idle = false) {
    P p;
    p.set("path", json::Value::string("/v/a.mp4"));
    p.set("eof-reached", json::Value::boolean(eof));
    p.set("idle-active", json::Value::boolean(idle));
    p.set("time-pos", t ? json::Value::floating(*t) : json::Value());
    if (d) p.set("duration", json::Value::floating(*d));
    return p;
  };
  // no_file has no "path" at all and path_not_a_text has a null one; both must give None.
  P no_file;
  no_file.set("time-pos", json::Value::floating(50));
  P path_not_a_text = props(50, 100);
  path_not_a_text.set("path", json::Value());
  struct Case {
    const char* what;
    P props;
    bool remember;
    ResumeAction action;
  };
  // The first three cases set the edges: 4.9 s is too early, 5 s of 15 (10 s left) is written, and
  // 5.1 s of 15 (9.9 s left) is deleted.
  const Case cases[] = {
      {"4.9 s", props(4.9, 15), true, ResumeAction::Delete},
      {"5 s of 15", props(5, 15), true, ResumeAction::Write},
      {"5.1 s of 15", props(5.1, 15), true, ResumeAction::Delete},
      {"no duration", props(500, std::nullopt), true, ResumeAction::Write},
      {"at the end", props(50, 100, true), true, ResumeAction::Delete},
      {"remembering off", props(50, 100), false, ResumeAction::Delete},
      {"idle", props(50, 100, false, true), true, ResumeAction::None},
      {"still loading", props(std::nullopt, std::nullopt), true, ResumeAction::None},
      {"no file", no_file, true, ResumeAction::None},
      {"path not a text", path_not_a_text, true, ResumeAction::None},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resume_action(c.props, c.remember), c.action) << c.what;
  P whole = props(std::nullopt, std::nullopt);
  whole.set("time-pos", json::Value::integer(7));  // whole numbers count as numbers
  EXPECT_EQ(resume_action(whole, true), ResumeAction::Write);
}

// A second open on another thread starts while the first is about to send its load request:
// what the player records as being opened is what the engine was asked to load last.
TEST(LoadFile, TwoOpensAtOnceRecordTheFileTheEngineLoadsLast) {
  testing::FakeEngine fake;
  ASSERT_TRUE(fake.ok());
  testing::TempDir tmp;
  testing::write_file(tmp / "a.mp4", "x");
  testing::write_file(tmp / "b.mp4", "x");
  testing::OpenOnTheSide second{fake.state, (tmp / "b.mp4").string(), {}, {}};
  // The hook runs just before the first open sends loadfile and starts the second open and waits
  // for it, so the second open runs inside that gap.
  fake.before_command(
      "loadfile", [](void* data) { static_cast<testing::OpenOnTheSide*>(data)->start_and_wait(); },
      &second);
  ASSERT_TRUE(load_file(fake.state, (tmp / "a.mp4").string(), false).ok());
  second.finish();

  std::string last_load;
  // Both opens send a loadfile, so only the last one in the log shows which file the engine ends
  // up loading.
  for (const auto& line : fake.log()) {
    if (line.starts_with("async: loadfile ")) last_load = line;
  }
  EXPECT_EQ(last_load, "async: loadfile " + second.path + " replace");
  // Both fields must name the file loaded last, not the file of the call that returned.
  EXPECT_EQ(fake.state->opening.copy(), second.path);
  EXPECT_EQ(fake.state->current_path.copy(), second.path);
  EXPECT_TRUE(testing::join_player_threads(*fake.state));
}

TEST(EventLoop, PropertyValues) {
  const int flag = 1;
  const std::int64_t wide = -5;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double half = 2.5;
  const char* text = "h264";
  const char* bad_list = "[";
  const char* list = R"([{"id":1,"type":"video"}])";
  // Each value points at storage of its format: a NaN double and null data give JSON null, a
  // track-list string is parsed as JSON (an unparsable one gives an empty list), and a node gives
  // null.
  EXPECT_EQ(json::to_json(property_value("pause", MPV_FORMAT_FLAG, &flag)), "true");
  EXPECT_EQ(json::to_json(property_value("chapter", MPV_FORMAT_INT64, &wide)), "-5");
  EXPECT_EQ(json::to_json(property_value("speed", MPV_FORMAT_DOUBLE, &half)), "2.5");
  EXPECT_EQ(json::to_json(property_value("time-pos", MPV_FORMAT_DOUBLE, &nan)), "null");
  EXPECT_EQ(json::to_json(property_value("video-codec", MPV_FORMAT_STRING, &text)), "\"h264\"");
  EXPECT_EQ(json::to_json(property_value("track-list", MPV_FORMAT_STRING, &bad_list)), "[]");
  EXPECT_EQ(json::to_json(property_value("track-list", MPV_FORMAT_STRING, &list)),
            R"([{"id":1,"type":"video"}])");
  EXPECT_EQ(json::to_json(property_value("time-pos", MPV_FORMAT_DOUBLE, nullptr)), "null");
  EXPECT_EQ(json::to_json(property_value("x", MPV_FORMAT_NODE, &flag)), "null");
}

TEST(EventLoop, EndFileMessages) {
  EXPECT_EQ(end_file_message("unrecognized file format"),
            "This file's format isn't recognised. It may be damaged, or it may not be a video "
            "file.");
  EXPECT_EQ(end_file_message("loading failed"),
            "The file couldn't be opened. It may be damaged, still downloading, or locked by "
            "another program.");
  // The reason must match exactly, case included; any other is quoted inside a general message.
  EXPECT_EQ(end_file_message("Loading failed"), "The file couldn't be played (Loading failed).");
}

TEST(EventLoop, RawTimeOffsetAndSeekSettling) {
  auto state = new_player_state(error("x"), {}, "/d", Settings{});
  EXPECT_EQ(raw_time_offset(*state, json::Value::floating(1.0)), json::Value::floating(1.0));
  RawStream raw;
  raw.start_frame = 250;
  raw.fps = {25, 1};
  state->raw.set(raw);
  // start_frame 250 at 25/1 frames a second is 10 s, so 1.0 becomes 11.0; with no raw stream, or a
  // null time, the value passes through unchanged.
  EXPECT_EQ(raw_time_offset(*state, json::Value::floating(1.0)), json::Value::floating(11.0));
  EXPECT_EQ(raw_time_offset(*state, json::Value()), json::Value());

  EXPECT_FALSE(seek_settling(*state));
  state->seek_started.set(std::chrono::steady_clock::now());
  EXPECT_TRUE(seek_settling(*state));
  // A seek started 1.5 s ago no longer counts as settling, and the check also clears seek_started.
  state->seek_started.set(std::chrono::steady_clock::now() - std::chrono::milliseconds(1500));
  EXPECT_FALSE(seek_settling(*state));
  EXPECT_FALSE(state->seek_started.copy());  // an old seek is forgotten
}

}  // namespace
}  // namespace zuvan
