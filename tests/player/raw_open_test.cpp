// Container-less streams in the player: what an open prepares and tells the page, and which
// outcomes of an index build reach the page and the player's state.
#include "player/raw_open.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/join_handle.h"
#include "core/json_writer.h"
#include "engine/player_state.h"
#include "engine/raw_times.h"
#include "headless/headless_shell.h"
#include "player/open_file.h"
#include "support/fake_engine.h"
#include "support/media.h"
#include "support/process.h"
#include "support/recorder.h"
#include "support/stderr_capture.h"
#include "support/temp_dir.h"
#include "support/test_home.h"
#include "support/waits.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;

// Gathers the payloads of every recorded event with this name, in the order `named` returns them,
// so that tests can compare whole sequences of messages.
std::vector<std::string> payloads(const testing::EventRecorder& recorder, const std::string& name) {
  std::vector<std::string> out;
  for (const auto& e : recorder.named(name))
    out.push_back(e.payload);
  return out;
}

// Builds a complete index whose numbers set every expectation below: 100 at 25/1 frames per second
// gives the 4.0 s duration, and the keypoints at 0 and 50 give two keypoints 2.0 s apart.
std::shared_ptr<RawIndex> finished_index() {
  auto index = std::make_shared<RawIndex>();
  index->data = RawIndexData{{{0, 0}, {50, 9000}}, 100, FrameRate{25, 1}, true, std::nullopt};
  return index;
}

// An index build's result counts only when three things still hold: the stream in the slot carries
// the very index object that was built, the load generation is still the one that started the
// build, and the build was not cut short.
TEST(FinishRawIndex, OnlyTheOpenThatStartedTheBuildIsTold) {
  enum class Slot { Same, Other, Empty };
  struct Case {
    const char* what;
    Slot slot;
    std::uint64_t generation_now;  // the build was started by generation 3
    Result<RawIndexEnd> end;
    std::vector<std::string> props;  // "player://prop" payloads sent
    std::vector<std::string> raw;    // "player://raw" payloads sent
    std::string stderr_text;
  };
  const std::string info = R"({"fps":25.0,"keypoints":2,"keypointInterval":2.0,"complete":true})";
  const Case cases[] = {
      {"the open is current",
       Slot::Same,
       3,
       RawIndexEnd::Complete,
       {R"({"name":"duration","value":4.0})"},
       {info},
       ""},
      {"another file opened since", Slot::Same, 4, RawIndexEnd::Complete, {}, {}, ""},
      {"another stream in the slot", Slot::Other, 3, RawIndexEnd::Complete, {}, {}, ""},
      {"no stream open any more", Slot::Empty, 3, RawIndexEnd::Complete, {}, {}, ""},
      {"the build stopped for a newer open", Slot::Same, 3, RawIndexEnd::Superseded, {}, {}, ""},
      {"a failed read of the current open",
       Slot::Same,
       3,
       error("Input/output error"),
       {},
       {},
       "raw index: Input/output error\n"},
      {"a failed read of an open left", Slot::Other, 3, error("Input/output error"), {}, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::EventRecorder recorder;
    // A state with no working engine is enough, because `finish_raw_index` only reads the raw slot
    // and the generation and sends page events.
    auto state = new_player_state(error("no engine"), {}, testing::unusable_folder(), Settings{});
    // Routes everything the player sends to the page into the recorder, which is how the expected
    // payloads are observed.
    state->app.set(std::make_shared<HeadlessApp>(recorder.sink()));
    const auto index = finished_index();
    if (c.slot != Slot::Empty) {
      RawStream stream{"/v/a.h264", {}, std::nullopt, index, FrameRate{25, 1},
                       0,           0,  nullptr,      {},    false};
      // A separately built index with equal data still counts as another stream, so the slot is
      // matched by the identity of the index object, not by its contents.
      if (c.slot == Slot::Other) stream.index = finished_index();
      state->raw.set(std::move(stream));
    }
    state->load_generation = c.generation_now;

    testing::StderrCapture err;
    // The build always reports generation 3, so each case differs only in the current generation,
    // the slot and the outcome.
    finish_raw_index(*state, index, 3, c.end);
    // Only a failed read of the current open is written to stderr; a failure belonging to an open
    // that has since been left is dropped silently.
    EXPECT_EQ(err.finish(), c.stderr_text);

    EXPECT_EQ(payloads(recorder, "player://prop"), c.props);
    EXPECT_EQ(payloads(recorder, "player://raw"), c.raw);
    // The duration reaches the property cache exactly when it is sent to the page, so the cache
    // and the sent events can never disagree.
    const auto duration = state->props.with([](const PropertyCache& p) { return p.duration(); });
    EXPECT_EQ(duration, c.props.empty() ? std::nullopt : std::optional<double>(4));
  }
}

TEST(RawStreamDurationValue, NullUntilTheIndexIsComplete) {
  auto state = new_player_state(error("no engine"), {}, testing::unusable_folder(), Settings{});
  // With no raw stream open there is no value at all, as opposed to a JSON null.
  EXPECT_FALSE(raw_stream_duration_value(*state));
  auto index = finished_index();
  index->data.complete = false;
  state->raw.set(
      RawStream{"/v/a.h264", {}, std::nullopt, index, FrameRate{25, 1}, 0, 0, nullptr, {}, false});
  // While the index is incomplete the duration is sent as null rather than a partial figure, and
  // the index is read live through the shared pointer.
  EXPECT_EQ(json::to_json(*raw_stream_duration_value(*state)), "null");
  index->data.complete = true;
  EXPECT_EQ(json::to_json(*raw_stream_duration_value(*state)), "4.0");
}

// The engine's settings of the opens so far, from the stand-in engine's log: the demuxer
// properties set and the load requests.
std::vector<std::string> demuxer_settings(const testing::FakeEngine& fake) {
  // Keeps only the log lines that matter for choosing a demuxer, so other engine traffic cannot
  // break the comparisons.
  std::vector<std::string> out;
  for (const auto& line : fake.log()) {
    if (line.find("demuxer-lavf-") != std::string::npos || line.starts_with("async: loadfile"))
      out.push_back(line);
  }
  return out;
}

TEST(LoadfileCommand, PerFileOptionsFollowThePlaylistPositionFromClientApi23) {
  using Args = std::vector<std::string>;
  // With no per-file options, the command is the same whatever the third argument is.
  EXPECT_EQ(loadfile_command("/v/a.mp4", "", 0), (Args{"loadfile", "/v/a.mp4", "replace"}));
  EXPECT_EQ(loadfile_command("/v/a.mp4", "", 5), (Args{"loadfile", "/v/a.mp4", "replace"}));
  EXPECT_EQ(loadfile_command("/v/a.h264", "x=1", 2),
            (Args{"loadfile", "/v/a.h264", "replace", "x=1"}));
  // At 3 the options follow an explicit "-1" playlist position, while at 2 they come directly
  // after "replace".
  EXPECT_EQ(loadfile_command("/v/a.h264", "x=1", 3),
            (Args{"loadfile", "/v/a.h264", "replace", "-1", "x=1"}));
}

TEST(OpenRawStream, TheEngineIsToldTheFormatAndRateAndThePageTheIndex) {
  testing::FakeEngine fake;
  ASSERT_TRUE(fake.ok());
  testing::TempDir tmp;
  const auto stream = tmp / "a.h264";
  // The stream is encoded at 30000/1001, so the rate the player reads from it must reach the
  // engine unchanged, as the demuxer option checked below shows.
  ASSERT_TRUE(testing::make_raw_stream(stream, "30000/1001", 2, "-g 30"));
  const std::string frames = testing::command_output(
      "ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames "
      "-of csv=p=0 '" +
      stream.string() + "'");
  // Sixty-four zero bytes hold no readable rate, which exercises the 25/1 fallback.
  testing::write_file(tmp / "norate.265", std::string(64, '\0'));
  testing::write_file(tmp / "b.mp4", "x");

  ASSERT_TRUE(load_file(fake.state, stream.string(), false).ok());
  EXPECT_EQ(demuxer_settings(fake), std::vector<std::string>{"async: loadfile " + stream.string() +
                                                             " replace demuxer-lavf-o=["
                                                             "framerate=30000/1001]"});
  // Waits for the finished build; the first payload is sent at once, before indexing starts.
  const auto complete = fake.recorder.wait_for("player://raw", [](const auto& e) {
    return e.payload.find(R"("complete":true)") != std::string::npos;
  });
  ASSERT_TRUE(complete);
  const auto raw = payloads(fake.recorder, "player://raw");
  ASSERT_EQ(raw.size(), 2u);
  // 30000/1001 printed as a double; the first message has no keypoints and a null interval.
  EXPECT_EQ(raw[0], R"({"fps":29.97002997002997,"keypoints":0,"keypointInterval":null,)"
                    R"("complete":false})");
  EXPECT_EQ(raw[1].find(R"({"fps":29.97002997002997,"keypoints":2,)"), 0u) << raw[1];
  const auto duration = fake.recorder.wait_for("player://prop");
  ASSERT_TRUE(duration);
  // The expected duration is the frame count that ffprobe reports, times 1001/30000, which must
  // match to within 1e-9.
  const double seconds = std::stod(frames) * 1001 / 30000;
  EXPECT_NEAR(duration->value().find("value")->number_as_double(), seconds, 1e-9);
  EXPECT_EQ(fake.state->raw.with([](auto& r) { return r ? r->path : ""; }), stream.string());

  // A stream without a usable rate plays at 25 frames per second.
  fake.clear_log();
  fake.recorder.clear();
  ASSERT_TRUE(load_file(fake.state, (tmp / "norate.265").string(), false).ok());
  EXPECT_EQ(demuxer_settings(fake),
            std::vector<std::string>{"async: loadfile " + (tmp / "norate.265").string() +
                                     " replace demuxer-lavf-o=["
                                     "framerate=25/1]"});
  // Here the build finishes at once, with zero keypoints and a complete index.
  EXPECT_TRUE(fake.recorder.wait_for("player://raw", [](const auto& e) {
    return e.payload == R"({"fps":25.0,"keypoints":0,"keypointInterval":null,"complete":true})";
  }));

  // Any other file loads with the engine's own detection, and the page learns that no raw
  // stream is open.
  fake.clear_log();
  fake.recorder.clear();
  ASSERT_TRUE(load_file(fake.state, (tmp / "b.mp4").string(), false).ok());
  EXPECT_EQ(demuxer_settings(fake),
            std::vector<std::string>{"async: loadfile " + (tmp / "b.mp4").string() + " replace"});
  // A single null tells the page that no raw stream is open, and the raw slot is emptied as well.
  EXPECT_EQ(payloads(fake.recorder, "player://raw"), std::vector<std::string>{"null"});
  EXPECT_FALSE(fake.state->raw.with([](auto& r) { return r.has_value(); }));
  // Build threads must end, so that no late index event leaks into another test.
  EXPECT_TRUE(testing::join_player_threads(*fake.state));
}

// Another file is opened at the very moment the index build of a stream tells its result:
// the page hears of the stream's index before it hears that the other file is open, never
// after, so what it shows last is the file that plays.
TEST(OpenRawStream, AnIndexFinishingAsAnotherFileOpensNeverOutlivesTheOpen) {
  testing::FakeEngine fake;
  ASSERT_TRUE(fake.ok());
  testing::TempDir tmp;
  const auto stream = tmp / "a.h264";
  ASSERT_TRUE(testing::make_raw_stream(stream, "25", 2, "-g 25"));
  testing::write_file(tmp / "b.mp4", "x");

  testing::OpenOnTheSide second{fake.state, (tmp / "b.mp4").string(), {}, {}};
  std::atomic<bool> started{false};
  // The hook runs while the duration message is being sent, and opens the second file at exactly
  // that moment; the exchange ensures it happens only once.
  fake.recorder.set_hook([&](std::string_view name, const std::string& payload) {
    if (name != "player://prop" || payload.find("duration") == std::string::npos) return;
    if (!started.exchange(true)) second.start_and_wait();
  });
  ASSERT_TRUE(load_file(fake.state, stream.string(), false).ok());
  // The null sent by the second open means that the side open has gone through.
  ASSERT_TRUE(
      fake.recorder.wait_for("player://raw", [](const auto& e) { return e.payload == "null"; }));
  second.finish();

  const auto raw = payloads(fake.recorder, "player://raw");
  // The three payloads are the first incomplete message, then the complete one, then the null; the
  // complete index always comes before the null and is never sent after it.
  ASSERT_EQ(raw.size(), 3u);
  EXPECT_NE(raw[1].find(R"("complete":true)"), std::string::npos) << raw[1];
  EXPECT_EQ(raw[2], "null");
  EXPECT_FALSE(fake.state->raw.with([](auto& r) { return r.has_value(); }));
  EXPECT_TRUE(testing::join_player_threads(*fake.state));
}

}  // namespace
}  // namespace zuvan
