// Choosing the sound output: the real engine playing to a private sound server (PulseAudio
// with null sinks) that each test starts, and the player without any server.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/audio_commands.h"
#include "engine/engine_calls.h"
#include "engine/engine_options.h"
#include "engine/events.h"
#include "settings/settings.h"
#include "support/media.h"
#include "support/player.h"
#include "support/sound_server.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;
using testing::RecordedEvent;
using testing::TestPlayer;

// The one error set_audio_device gives for every name the page may not choose, whatever the
// reason.
constexpr const char* kNotConnected = "That sound output isn't connected any more.";
// The notice sent when the chosen output vanishes while playing.
constexpr const char* kDisconnected =
    "Your chosen sound output was disconnected, so sound now plays through the system default. "
    "It switches back when it's connected again.";

// The headless profile with its sound output set to "pulse", so the engine plays to the test's
// private server.
EngineProfile sound_server_profile() {
  EngineProfile profile = headless_engine_profile();
  profile.null_sound_output = "pulse";
  return profile;
}

// Fails the test on an error answer, then parses the answer's text; any failure gives a default
// Value.
json::Value parsed(const Answer& a) {
  EXPECT_TRUE(a.ok()) << a.error();
  auto v = a.ok() ? json::parse(a.value()) : Result<json::Value>(error("no answer"));
  return v.ok() ? std::move(v).value() : json::Value();
}

// Each device as "name=description", such as "pulse/zv_one=Desk Speakers"; an answer without
// devices gives an empty list.
std::vector<std::string> device_names(const json::Value& answer) {
  std::vector<std::string> names;
  if (const auto* devices = answer.find("devices")) {
    for (const auto& d : devices->items())
      names.push_back(d.find("name")->as_string() + "=" + d.find("description")->as_string());
  }
  return names;
}

// Keeps a missing key, "(missing)", apart from a null one, "(none)", which means no output is
// chosen.
std::string chosen(const json::Value& answer) {
  const auto* c = answer.find("chosen");
  return c == nullptr ? "(missing)" : c->is_null() ? "(none)" : c->as_string();
}

// What the engine itself is set to play through, read from its audio-device property.
std::string engine_device(TestPlayer& player) {
  return engine_get_property_string(*player.state->engine, "audio-device").value_or("(none)");
}

class SoundOutputs : public ::testing::Test {
 protected:
  // Tests skip when no server is installed; an installed server that reports a problem fails the
  // test with that text.
  void SetUp() override {
    if (!testing::SoundServer::installed()) GTEST_SKIP() << server_.problem();
    ASSERT_EQ(server_.problem(), "");
    sinks_ = server_.load_three_sinks();
    ASSERT_TRUE(sinks_);
  }

  // A clip with sound, made once per test that plays.
  std::string clip() {
    // The fixture is made anew for each test, so a test that calls clip() twice makes the file
    // only once.
    const auto path = media_ / "clip.mp4";
    if (!std::filesystem::exists(path)) {
      EXPECT_TRUE(testing::make_clip(path, 20));
    }
    return path.string();
  }

  testing::SoundServer server_;
  std::optional<testing::SoundServer::Sinks> sinks_;
  testing::TempDir media_;
};

TEST_F(SoundOutputs, TheListShowsTheServersOutputsAndAChoiceSwitchesAndIsSaved) {
  TestPlayer player(std::nullopt, Settings{}, {}, sound_server_profile());
  const auto listed = parsed(player.command("audio_devices"));
  // Only zv_one and zv_two are listed; nothing is chosen yet, so current is "auto" and chosen is
  // null.
  EXPECT_EQ(device_names(listed), (std::vector<std::string>{"pulse/zv_one=Desk Speakers",
                                                            "pulse/zv_two=Studio Monitors"}));
  EXPECT_EQ(listed.find("current")->as_string(), "auto");
  EXPECT_EQ(chosen(listed), "(none)");

  // The answer has the same shape as the list, with current and chosen both set to the new name,
  // and the choice reaches both the engine and the saved settings.
  const auto switched = parsed(player.command("set_audio_device", R"({"name":"pulse/zv_two"})"));
  EXPECT_EQ(switched.find("current")->as_string(), "pulse/zv_two");
  EXPECT_EQ(chosen(switched), "pulse/zv_two");
  EXPECT_EQ(device_names(switched), device_names(listed));
  EXPECT_EQ(engine_device(player), "pulse/zv_two");
  EXPECT_EQ(load_settings(player.data_dir()).audio_device, "pulse/zv_two");

  // The sound really goes there.
  ASSERT_TRUE(player.command("open_file", R"({"path": ")" + clip() + R"("})").ok());
  ASSERT_TRUE(player.recorder.wait_for(std::string(events::kReady)));
  EXPECT_EQ(server_.stream_sink(), "zv_two");

  // Names the page may not choose: nothing changes.
  for (const char* refused : {"pulse/zv_hf", "pulse/ZV_ONE", "AUTO", "pulse/gone", "zv_one"}) {
    // A hands-free sink, a name in another case, "AUTO" in capitals, an unknown sink and a name
    // without the pulse/ prefix: each gets kNotConnected, and neither the engine nor the saved
    // choice moves.
    const Answer a =
        player.command("set_audio_device", std::string(R"({"name":")") + refused + R"("})");
    ASSERT_FALSE(a.ok()) << refused;
    EXPECT_EQ(a.error(), kNotConnected) << refused;
  }
  EXPECT_EQ(engine_device(player), "pulse/zv_two");
  EXPECT_EQ(load_settings(player.data_dir()).audio_device, "pulse/zv_two");

  // Back to the system's default.
  const auto back = parsed(player.command("set_audio_device", R"({"name":"auto"})"));
  // "auto" clears the choice: chosen goes back to null and the saved setting to none.
  EXPECT_EQ(back.find("current")->as_string(), "auto");
  EXPECT_EQ(chosen(back), "(none)");
  EXPECT_EQ(load_settings(player.data_dir()).audio_device, std::nullopt);
}

TEST_F(SoundOutputs, TheSavedChoiceIsUsedAtTheNextStart) {
  testing::TempDir data;
  {
    // The first player ends with this scope, before a second one starts on the same data folder.
    TestPlayer first(std::nullopt, Settings{}, data / "d", sound_server_profile());
    ASSERT_TRUE(first.command("set_audio_device", R"({"name":"pulse/zv_one"})").ok());
  }
  const Settings saved = load_settings(data / "d");
  ASSERT_EQ(saved.audio_device, "pulse/zv_one");
  TestPlayer second(std::nullopt, saved, data / "d", sound_server_profile());
  // The saved output exists, so the second player starts on it and is not in fallback.
  EXPECT_EQ(engine_device(second), "pulse/zv_one");
  const auto listed = parsed(second.command("audio_devices"));
  EXPECT_EQ(listed.find("current")->as_string(), "pulse/zv_one");
  EXPECT_EQ(chosen(listed), "pulse/zv_one");
  EXPECT_FALSE(second.state->audio_fallback);
}

TEST_F(SoundOutputs, ASavedChoiceThatCannotBeUsedAtStart) {
  struct Case {
    const char* saved;
    const char* chosen_after;  // the live choice once the player runs
    bool fallback;             // the default plays until the output returns
  };
  // Only the missing pulse output is kept as the choice; the hands-free and other-system names are
  // dropped. In all three cases the engine starts on "auto".
  const Case cases[] = {
      {"pulse/zv_gone", "pulse/zv_gone", true},  // unplugged: kept, waiting for it
      {"pulse/zv_hf", "(none)", false},          // hands-free: forgotten
      {"alsa/default", "(none)", false},         // another sound system: forgotten
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
    Settings settings;
    settings.audio_device = c.saved;
    TestPlayer player(std::nullopt, settings, {}, sound_server_profile());
    EXPECT_EQ(chosen(parsed(player.command("audio_devices"))), c.chosen_after);
    EXPECT_EQ(player.state->audio_fallback.load(), c.fallback);
    EXPECT_EQ(engine_device(player), "auto");
  }
}

TEST_F(SoundOutputs, TheChosenOutputGoesAwayWhilePlayingAndComesBack) {
  TestPlayer player(std::nullopt, Settings{}, {}, sound_server_profile());
  ASSERT_TRUE(player.command("set_audio_device", R"({"name":"pulse/zv_two"})").ok());
  ASSERT_TRUE(player.command("open_file", R"({"path": ")" + clip() + R"("})").ok());
  ASSERT_TRUE(player.recorder.wait_for(std::string(events::kReady)));
  ASSERT_EQ(server_.stream_sink(), "zv_two");

  // Matches the property event whose audio-device-list has one entry, the list once zv_two is
  // gone.
  const auto list_without = [](const RecordedEvent& e) {
    const auto v = e.value();
    const auto* name = v.find("name");
    if (name == nullptr || name->as_string() != "audio-device-list") return false;
    return v.find("value")->items().size() == 1;
  };
  // Unloading the chosen sink mid-play must bring the notice, the shorter list, the engine back on
  // "auto" and fallback set, with no error event.
  server_.unload(sinks_->two);
  ASSERT_TRUE(player.recorder.wait_for(std::string(events::kNotice), [](const RecordedEvent& e) {
    return e.value().as_string() == kDisconnected;
  }));
  const auto page_list = player.recorder.wait_for(std::string(events::kProp), list_without);
  ASSERT_TRUE(page_list);
  EXPECT_EQ(page_list->value().find("value")->items()[0].find("name")->as_string(), "pulse/zv_one");
  EXPECT_EQ(engine_device(player), "auto");
  EXPECT_TRUE(player.state->audio_fallback);
  EXPECT_TRUE(player.recorder.named(std::string(events::kError)).empty());
  const auto listed = parsed(player.command("audio_devices"));
  EXPECT_EQ(device_names(listed), std::vector<std::string>{"pulse/zv_one=Desk Speakers"});
  EXPECT_EQ(chosen(listed), "pulse/zv_two");  // still the choice

  // Loading a sink with the same name again brings a notice naming its description, puts the
  // engine back on zv_two and ends the fallback.
  ASSERT_TRUE(server_.load_sink("zv_two", "Studio Monitors"));
  ASSERT_TRUE(player.recorder.wait_for(std::string(events::kNotice), [](const RecordedEvent& e) {
    return e.value().as_string() == "Sound is back on Studio Monitors.";
  }));
  EXPECT_EQ(engine_device(player), "pulse/zv_two");
  EXPECT_FALSE(player.state->audio_fallback);
  EXPECT_TRUE(player.recorder.named(std::string(events::kError)).empty());
}

// The sound server, and the desktop's volume mixer with it, sees the player by its own name and
// its stream by the name of the file playing.
TEST_F(SoundOutputs, TheServerSeesThePlayerByItsNameAndTheStreamByTheFilesName) {
  TestPlayer player(std::nullopt, Settings{}, {}, sound_server_profile());
  ASSERT_TRUE(player.command("open_file", R"({"path": ")" + clip() + R"("})").ok());
  ASSERT_TRUE(player.recorder.wait_for(std::string(events::kReady)));
  std::string clients, streams;
  // Polls every 50ms, up to kStuckLimit, until a stream named after the file appears, keeping the
  // last client list for the checks below.
  EXPECT_TRUE(testing::wait_until(
      [&] {
        clients = server_.pactl("list clients");
        streams = server_.pactl("list sink-inputs");
        return streams.find("media.name = \"clip.mp4\"") != std::string::npos;
      },
      testing::kStuckLimit, 50ms))
      << streams;
  // The client names the player "Zuvan", and the engine's own name appears on no client.
  EXPECT_NE(clients.find("application.name = \"Zuvan\""), std::string::npos) << clients;
  EXPECT_EQ(clients.find("application.name = \"mpv\""), std::string::npos) << clients;
  EXPECT_NE(streams.find("application.name = \"Zuvan\""), std::string::npos) << streams;
}

// The engine keeps listing the outputs of a server that was killed and sends no change: the
// list the page asks for follows the server instead, as without a server.
TEST_F(SoundOutputs, TheOutputsOfAServerThatWasKilledAreNoLongerListed) {
  TestPlayer player(std::nullopt, Settings{}, {}, sound_server_profile());
  EXPECT_EQ(
      device_names(parsed(player.command("audio_devices"))),
      (std::vector<std::string>{"pulse/zv_one=Desk Speakers", "pulse/zv_two=Studio Monitors"}));
  // After the kill no listed name may start with pulse/, though the engine may list other entries.
  server_.kill();
  for (const auto& name : device_names(parsed(player.command("audio_devices"))))
    EXPECT_FALSE(name.starts_with("pulse/")) << name;
}

TEST_F(SoundOutputs, ASaveThatFailsLeavesTheNewOutputPlaying) {
  TestPlayer player(std::nullopt, Settings{}, {}, sound_server_profile());
  ASSERT_TRUE(player.command("audio_devices").ok());
  // The data folder becomes a file: settings.json can no longer be written.
  std::filesystem::remove_all(player.data_dir());
  testing::write_file(player.data_dir(), "not a folder");
  const Answer a = player.command("set_audio_device", R"({"name":"pulse/zv_one"})");
  // The answer is an error containing "could not", yet the engine and the in-memory settings
  // already hold the new output.
  ASSERT_FALSE(a.ok());
  EXPECT_NE(a.error().find("could not"), std::string::npos) << a.error();
  EXPECT_EQ(engine_device(player), "pulse/zv_one");
  EXPECT_EQ(player.state->settings.copy().audio_device, "pulse/zv_one");
}

TEST(SoundOutputsWithoutServer, TheEnginesOwnListIsShownAndNothingWaits) {
  // Without a server the expected list is the engine's own, passed through the same filter with
  // error("none") given as the server's answer.
  testing::NoSoundServer none;
  Settings settings;
  settings.audio_device = "pulse/speakers";
  TestPlayer player(std::nullopt, settings);
  const auto listed = parsed(player.command("audio_devices"));
  std::vector<std::string> expected;
  for (const auto& d : filter_audio_devices(read_audio_devices(*player.state), error("none")))
    expected.push_back(d.name + "=" + d.description);
  EXPECT_EQ(device_names(listed), expected);
  for (const auto& name : device_names(listed))
    EXPECT_FALSE(name.starts_with("auto=")) << name;
  // The saved pulse/speakers stays chosen though no such output exists, which puts the player in
  // fallback; "auto" then clears it.
  EXPECT_EQ(chosen(listed), "pulse/speakers");
  EXPECT_TRUE(player.state->audio_fallback);  // the saved output is not there
  EXPECT_EQ(chosen(parsed(player.command("set_audio_device", R"({"name":"auto"})"))), "(none)");
}

}  // namespace
}  // namespace zuvan
