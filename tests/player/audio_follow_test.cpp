/*
 * Tests follow_audio_devices against a real sound server and a fake engine. Each case seeds the
 * saved output, the engine's current device and the fallback flag, then passes in the engine's
 * device list. The test then checks the commands sent to the engine, the notices shown and the
 * flag afterwards. The other tests check the list returned for the page: it holds the server's
 * outputs but not the headset described as Hands-Free, and it shows alsa/default once the server
 * is killed. Every test skips when no sound server is installed.
 */
#include "player/audio_follow.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/json_reader.h"
#include "core/json_writer.h"
#include "support/fake_engine.h"
#include "support/sound_server.h"

namespace zuvan {
namespace {

using Lines = std::vector<std::string>;

// The notice expected when the chosen output vanishes from the engine's list. Both tests compare
// against this one text.
constexpr const char* kDisconnected =
    "Your chosen sound output was disconnected, so sound now plays through the system default. "
    "It switches back when it's connected again.";

// value() assumes the text parses; every literal passed here, "{}" included, is valid JSON.
json::Value engine_list(const char* text) {
  return json::parse(text).value();
}

// The engine's list as the outputs come and go, against the output the user chose.
TEST(FollowAudioDevices, TheChosenOutputIsLeftAndTakenBackAsItComesAndGoes) {
  const char* with_speakers =
      R"([{"name":"auto","description":"Autoselect"},
          {"name":"pulse/speakers","description":"Speakers"}])";
  const char* without_speakers = R"([{"name":"auto","description":"Autoselect"}])";
  struct Case {
    const char* what;
    std::optional<std::string> saved;
    const char* current;  // the engine's "audio-device"
    bool fallen_back;     // the player left the chosen output earlier
    const char* list;
    Lines sent;
    Lines notices;
    bool fallen_back_after;
  };
  // The first case reads across as follows. Speakers are chosen and in use, but the list lacks
  // them, so the engine is switched to auto, the disconnect notice shows and the fallback flag
  // becomes true. The second case undoes exactly that and names the output in its notice.
  const Case cases[] = {
      {"chosen output goes away",
       "pulse/speakers",
       "pulse/speakers",
       false,
       without_speakers,
       {"sync: set audio-device auto"},
       {kDisconnected},
       true},
      {"chosen output comes back",
       "pulse/speakers",
       "auto",
       true,
       with_speakers,
       {"sync: set audio-device pulse/speakers"},
       {"Sound is back on Speakers."},
       false},
      {"chosen output listed, engine elsewhere",
       "pulse/speakers",
       "auto",
       false,
       with_speakers,
       {"sync: set audio-device pulse/speakers"},
       {},
       false},
      {"chosen output in use",
       "pulse/speakers",
       "pulse/speakers",
       false,
       with_speakers,
       {},
       {},
       false},
      {"already on the default", "pulse/speakers", "auto", true, without_speakers, {}, {}, true},
      {"nothing chosen", std::nullopt, "auto", false, without_speakers, {}, {}, false},
  };
  // The server has the output; the engine's list tells whether it is there.
  testing::SoundServer server;
  // The server object is built before the skip check so that its problem text can explain the
  // skip.
  if (!testing::SoundServer::installed()) GTEST_SKIP() << server.problem();
  ASSERT_EQ(server.problem(), "");
  // The sink is loaded once for all cases. Only each case's engine list says whether the output is
  // present.
  ASSERT_TRUE(server.load_sink("speakers", "Speakers"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh fake engine per case keeps one case's log and notices out of the next.
    testing::FakeEngine fake;
    ASSERT_TRUE(fake.ok());
    fake.state->settings.with([&](Settings& s) { s.audio_device = c.saved; });
    fake.state->audio_fallback = c.fallen_back;
    fake.set_property("audio-device", c.current);
    (void)follow_audio_devices(*fake.state, engine_list(c.list));
    EXPECT_EQ(fake.log(), c.sent);
    EXPECT_EQ(fake.notices(), c.notices);
    EXPECT_EQ(fake.state->audio_fallback.load(), c.fallen_back_after);
  }
}

TEST(FollowAudioDevices, ThePageSeesTheSoundServersOutputsWithoutHandsFreeOnes) {
  testing::SoundServer server;
  if (!testing::SoundServer::installed()) GTEST_SKIP() << server.problem();
  ASSERT_EQ(server.problem(), "");
  for (const char* sink : {"speakers", "headset", "hdmi"})
    ASSERT_TRUE(server.load_sink(sink, sink));
  testing::FakeEngine fake;
  ASSERT_TRUE(fake.ok());
  const json::Value page = follow_audio_devices(*fake.state, engine_list(R"([
      {"name":"auto","description":"Autoselect"},
      {"name":"alsa/default","description":"Default"},
      {"name":"pulse/speakers","description":"Speakers"},
      {"name":"pulse/headset","description":"Headset Hands-Free"},
      {"name":"pulse/hdmi","description":""}])"));
  EXPECT_EQ(json::to_json(page), R"([{"name":"pulse/speakers","description":"Speakers"},)"
                                 R"({"name":"pulse/hdmi","description":""}])");
  // A list that is a JSON object rather than an array gives an empty page list.
  EXPECT_EQ(json::to_json(follow_audio_devices(*fake.state, engine_list("{}"))), "[]");
}

// A server that was killed: the engine still lists its outputs and hears nothing more of it;
// the page sees none of them, as without a server, and the output chosen on it is left for
// the default.
TEST(FollowAudioDevices, TheOutputsOfAServerThatWasKilledGoWithIt) {
  testing::SoundServer server;
  if (!testing::SoundServer::installed()) GTEST_SKIP() << server.problem();
  ASSERT_EQ(server.problem(), "");
  ASSERT_TRUE(server.load_sink("speakers", "Speakers"));
  testing::FakeEngine fake;
  ASSERT_TRUE(fake.ok());
  fake.state->settings.with([](Settings& s) { s.audio_device = "pulse/speakers"; });
  fake.set_property("audio-device", "pulse/speakers");
  const auto list = engine_list(R"([{"name":"auto","description":"Autoselect"},
                                    {"name":"alsa/default","description":"Default"},
                                    {"name":"pulse/speakers","description":"Speakers"}])");
  EXPECT_EQ(json::to_json(follow_audio_devices(*fake.state, list)),
            R"([{"name":"pulse/speakers","description":"Speakers"}])");
  // The same engine list now gives a different result, so what the page sees depends on the server
  // being alive, not only on the list.
  server.kill();
  EXPECT_EQ(json::to_json(follow_audio_devices(*fake.state, list)),
            R"([{"name":"alsa/default","description":"Default"}])");
  // Over both calls there is exactly one switch and one notice: the first call, with the server
  // alive and the speakers in use, sent nothing.
  EXPECT_EQ(fake.log(), Lines{"sync: set audio-device auto"});
  EXPECT_EQ(fake.notices(), Lines{kDisconnected});
}

}  // namespace
}  // namespace zuvan
