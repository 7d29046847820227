/*
 * Tests the wrappers that pass commands, options, observers and property reads to a started
 * engine, and the readiness gate and async command path of a player state. started_engine loads,
 * sets null video and audio output and initialises; running_player wraps that engine in a state
 * marked initialised so the gate lets calls through. Texts holding a NUL are refused with an
 * escaped echo, engine failures name the attempted words, and a destroyed engine answers one fixed
 * text.
 */
#include "engine/engine_calls.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/player_state.h"
#include "support/engine.h"
#include "support/stderr_capture.h"
#include "support/test_home.h"

namespace zuvan {
namespace {

using namespace std::string_literals;

// Returns null when the load fails, after recording the failure, so callers must assert on the
// pointer before using it.
std::shared_ptr<EngineApi> started_engine() {
  auto api = load_engine(kEngineLibraryName);
  EXPECT_TRUE(api.ok()) << (api.ok() ? "" : api.error());
  if (!api.ok()) return nullptr;
  EXPECT_TRUE(engine_set_option(**api, "vo", "null").ok());
  EXPECT_TRUE(engine_set_option(**api, "ao", "null").ok());
  EXPECT_TRUE(engine_initialize(**api).ok());
  return std::move(api).value();
}

// engine_initialized is set by hand because started_engine already initialised the engine; without
// it engine_ready reports the player as still starting.
std::shared_ptr<PlayerState> running_player() {
  auto state = new_player_state(started_engine(), {}, testing::unusable_folder(), Settings{});
  state->engine_initialized = true;
  return state;
}

// The NUL is kept inside std::string by the s suffix, since a plain literal would end at it.
TEST(EngineCalls, NulTextsAreRefusedBeforeTheEngine) {
  const auto api = started_engine();
  ASSERT_TRUE(api);
  EXPECT_EQ(engine_command(*api, {"show-text", "a\0b"s}).error(),
            "text contains a NUL character: \"a\\0b\"");
  EXPECT_EQ(engine_set_option(*api, "x\0"s, "1").error(),
            "text contains a NUL character: \"x\\0\"");
  EXPECT_EQ(engine_observe(*api, 1, "pa\0use"s, MPV_FORMAT_FLAG).error(),
            "text contains a NUL character: \"pa\\0use\"");
  EXPECT_FALSE(engine_get_property_string(*api, "pause\0"s));
  EXPECT_EQ(command_cstrings({"ok", "tab\tquote\"\x01\0"s}).error(),
            "text contains a NUL character: \"tab\\tquote\\\"\\u{1}\\0\"");
  // A long text is echoed cut, not whole.
  const std::string long_text = std::string(1'000'000, 'a') + '\0';
  // A million-character text: the echo stays under 400 characters yet keeps both its start and its
  // end, so the cut falls in the middle and the trailing NUL still shows.
  const std::string refused = command_cstrings({long_text}).error();
  EXPECT_LT(refused.size(), 400u);
  EXPECT_TRUE(refused.starts_with("text contains a NUL character: \"aaa")) << refused;
  EXPECT_TRUE(refused.ends_with("aa\\0\"")) << refused;
}

TEST(EngineCalls, EngineFailuresNameWhatWasAttempted) {
  const auto api = started_engine();
  ASSERT_TRUE(api);
  EXPECT_TRUE(engine_command(*api, {"set", "pause", "yes"}).ok());
  EXPECT_EQ(engine_get_property_string(*api, "pause"), "yes");
  EXPECT_FALSE(engine_get_property_string(*api, "no-such-property"));
  // A command failure joins the words with spaces before the engine's text.
  EXPECT_EQ(engine_command(*api, {"no-such-command", "a", "b"}).error(),
            "no-such-command a b: invalid parameter");
  EXPECT_EQ(engine_observe(*api, 1, "pause", MPV_FORMAT_FLAG).ok(), true);
  EXPECT_EQ(engine_error_text(api->mpv_error_string, MPV_ERROR_OPTION_NOT_FOUND),
            "option not found");
  // When the error-string function gives null, the text falls back to the error number.
  EXPECT_EQ(engine_error_text([](int) -> const char* { return nullptr; }, -77), "error -77");
  EXPECT_EQ(engine_set_option(*api, "no-such-option", "1").error(),
            "option no-such-option=1: option not found");
}

TEST(EngineCalls, AStoppedEngineAnswersItsText) {
  const auto api = started_engine();
  ASSERT_TRUE(api);
  // After destroy, each wrapper below reports the same stopped text, and a property read gives an
  // empty result instead.
  api->destroy();
  EXPECT_EQ(engine_command(*api, {"set", "pause", "yes"}).error(),
            "the playback engine has stopped");
  EXPECT_EQ(engine_set_option(*api, "vo", "null").error(), "the playback engine has stopped");
  EXPECT_EQ(engine_initialize(*api).error(), "the playback engine has stopped");
  EXPECT_EQ(engine_observe(*api, 1, "pause", MPV_FORMAT_FLAG).error(),
            "the playback engine has stopped");
  EXPECT_FALSE(engine_get_property_string(*api, "pause"));
}

TEST(EngineReady, GateTexts) {
  // A failed load answers every command with its text.
  auto failed =
      new_player_state(error("libmpv.so.2 was not found. Looked in: /x"), {}, "/d", Settings{});
  EXPECT_EQ(engine_ready(*failed).error(), "libmpv.so.2 was not found. Looked in: /x");
  EXPECT_EQ(engine_command_async(*failed, {"cycle", "pause"}).error(),
            "libmpv.so.2 was not found. Looked in: /x");
  // A refusal at the gate adds no warning.
  EXPECT_TRUE(failed->warnings.copy().empty());

  auto starting = new_player_state(load_engine(kEngineLibraryName), {}, "/d", Settings{});
  EXPECT_EQ(engine_ready(*starting).error(),
            "The player is still starting. Please try again in a moment.");

  auto no_engine = new_player_state(std::shared_ptr<EngineApi>(), {}, "/d", Settings{});
  no_engine->engine_initialized = true;
  EXPECT_EQ(engine_ready(*no_engine).error(), "the playback engine isn't running");

  const auto running = running_player();
  ASSERT_TRUE(engine_ready(*running).ok());
  running->engine->destroy();
  ASSERT_TRUE(engine_ready(*running).ok());  // passes the gate, fails in the call
  EXPECT_EQ(engine_command_async(*running, {"cycle", "pause"}).error(),
            "the playback engine has stopped");
  // A command that fails to send leaves no pending reply entry behind.
  EXPECT_TRUE(running->pending_commands.copy().empty());
}

TEST(EngineCommandAsync, ReplyIdsFromOneThousandAndFailedEntriesRemoved) {
  const auto state = running_player();
  ASSERT_TRUE(state->engine);
  ASSERT_TRUE(engine_command_async(*state, {"set", "pause", "yes"}).ok());
  // Reply ids start at 1000, and each pending entry keeps only the command's first word.
  EXPECT_EQ(state->pending_commands.copy(), (std::map<std::uint64_t, std::string>{{1000, "set"}}));

  // A NUL argument consumes id 1001, records it and removes it again.
  EXPECT_EQ(engine_command_async(*state, {"show-text", "a\0"s}).error(),
            "text contains a NUL character: \"a\\0\"");
  EXPECT_EQ(state->next_reply_id.load(), 1002u);
  EXPECT_EQ(state->pending_commands.copy().count(1001), 0u);

  // The next call takes 1002: the id used by the refused call is not handed out again.
  ASSERT_TRUE(engine_command_async(*state, {"cycle", "mute"}).ok());
  EXPECT_EQ(state->pending_commands.copy().at(1002), "cycle");
}

TEST(EngineSetProperty, FailuresWriteOneLineAndStartingWritesNothing) {
  const auto state = running_player();
  ASSERT_TRUE(state->engine);
  testing::StderrCapture capture;
  // Of these three calls only the first writes: a rejected value writes one line, an accepted one
  // writes nothing, and a state whose engine has not started writes nothing either.
  engine_set_property(*state, "volume", "not-a-number");
  engine_set_property(*state, "volume", "50");
  auto starting = new_player_state(std::shared_ptr<EngineApi>(), {}, "/d", Settings{});
  engine_set_property(*starting, "volume", "nope");
  const std::string written = capture.finish();
  // Exactly one line: the property, the words of the command, the engine's text.
  EXPECT_TRUE(written.starts_with("volume: set volume not-a-number: ")) << written;
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
  EXPECT_TRUE(written.ends_with("\n"));
  // The accepted value reads back in the engine's own formatting with six decimals.
  EXPECT_EQ(engine_get_property_string(*state->engine, "volume"), "50.000000");
}

}  // namespace
}  // namespace zuvan
