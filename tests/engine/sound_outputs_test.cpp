// The sound server's outputs as the player reads them, and which outputs the user gets to see.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio_outputs.h"
#include "sound/sound_server.h"
#include "support/sound_server.h"
#include "support/special_files.h"
#include "support/waits.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;

// is_call_profile accepts head-unit profiles in any letter case, with hyphens or underscores, and
// with codec suffixes such as -msbc. It rejects A2DP profiles, analog outputs, "off", an empty
// name and a bare "headset".
TEST(SoundSinks, CallProfilesOfBluetoothCards) {
  struct Case {
    const char* profile;
    bool call;
  };
  const Case cases[] = {
      {"headset-head-unit", true},
      {"headset_head_unit", true},
      {"headset-head-unit-msbc", true},
      {"headset-head-unit-cvsd", true},
      {"handsfree_head_unit", true},
      {"HANDSFREE_HEAD_UNIT", true},
      {"a2dp-sink", false},
      {"a2dp_sink_aac", false},
      {"output:analog-stereo", false},
      {"off", false},
      {"", false},
      {"headset", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_call_profile(c.profile), c.call) << c.profile;
  }
}

TEST(SoundSinks, TheServersSinksAreItsOutputsAndHandsFreeOnesAreMarked) {
  testing::SoundServer server;
  // The test is skipped when no sound server is installed, with problem() as the reason. An empty
  // problem() means the server started.
  if (!testing::SoundServer::installed()) GTEST_SKIP() << server.problem();
  ASSERT_EQ(server.problem(), "");
  ASSERT_TRUE(server.load_three_sinks());

  // The result has three states: an error when the server did not answer, ok with no list when
  // there is no server, and ok with a list otherwise.
  const auto sinks = list_sound_sinks(testing::kStuckLimit);
  ASSERT_TRUE(sinks.ok()) << sinks.error();
  ASSERT_TRUE(sinks->has_value());
  std::vector<std::string> seen;
  for (const auto& s : **sinks) {
    seen.push_back(s.name + "=" + s.description);
    EXPECT_FALSE(s.call_profile) << s.name;  // no Bluetooth card
  }
  // The comparison is order-sensitive, with each sink given as name=description.
  EXPECT_EQ(seen, (std::vector<std::string>{"zv_one=Desk Speakers", "zv_two=Studio Monitors",
                                            "zv_hf=Headset (Hands-Free)"}));

  // zv_hf comes back as hands-free even though no sink had a call profile, so this marking does
  // not rest on a Bluetooth card profile alone.
  const auto endpoints = list_render_endpoints();
  ASSERT_TRUE(endpoints.ok()) << endpoints.error();
  std::vector<std::string> marked;
  for (const auto& e : *endpoints)
    marked.push_back(e.id + (e.hands_free ? " hands-free" : ""));
  EXPECT_EQ(marked, (std::vector<std::string>{"zv_one", "zv_two", "zv_hf hands-free"}));
}

// No server (also one that was killed) is told apart from one that does not answer.
TEST(SoundSinks, WithoutAServerThereIsNoList) {
  testing::NoSoundServer none;
  const auto sinks = list_sound_sinks(testing::kStuckLimit);
  ASSERT_TRUE(sinks.ok()) << sinks.error();
  EXPECT_FALSE(sinks->has_value());
  // Unlike list_sound_sinks, the endpoint listing reports a missing server as a failure.
  EXPECT_FALSE(list_render_endpoints().ok());
}

// A server that takes the connection and never answers: the listing gives up at its limit.
TEST(SoundSinks, AServerThatNeverAnswersIsGivenUpOn) {
  testing::TempDir dir;
  const std::string path = (dir / "silent").string();
  // This socket listens but never replies. PULSE_SERVER points the listing at it, and the 300 ms
  // limit turns the silence into an error with a fixed text.
  const testing::ListeningSocket silent(path);
  ASSERT_TRUE(silent.ok());
  testing::ScopedEnv env("PULSE_SERVER", "unix:" + path);

  const auto sinks = list_sound_sinks(300ms);
  ASSERT_FALSE(sinks.ok());
  EXPECT_EQ(sinks.error(), "the sound server did not answer in time");
}

TEST(AudioFilter, TheOutputsTheUserSees) {
  using Endpoints = Result<std::vector<RenderEndpoint>>;
  const std::vector<AudioDevice> mixed = {{"auto", "Autoselect device"},
                                          {"alsa/default", "Default (ALSA)"},
                                          {"pulse/speakers", "Speakers"},
                                          {"pipewire/speakers", "Speakers"},
                                          {"pipewire/headset", "Headset (Hands-Free AG Audio)"},
                                          {"pipewire/hdmi", "HDMI"},
                                          {"openal/x", "OpenAL"}};
  const std::vector<AudioDevice> pulse_only = {{"auto", "Autoselect device"},
                                               {"alsa/default", "Default (ALSA)"},
                                               {"pulse/Speakers", "Speakers"},
                                               {"pulse/phone", "Phone"}};
  // With no pulse/ or pipewire/ ids, alsa/default and jack are kept, while auto and the "Hands
  // free kit" are dropped.
  const std::vector<AudioDevice> no_server = {{"auto", "Autoselect device"},
                                              {"alsa/default", "Default (ALSA)"},
                                              {"alsa/hw", "Hands free kit"},
                                              {"jack", "JACK"}};
  // The three endpoint results are a failure, an empty list, and four ids of which headset and
  // phone are hands-free.
  const Endpoints failed = error("no sound server");
  const Endpoints empty = std::vector<RenderEndpoint>{};
  const Endpoints listed = std::vector<RenderEndpoint>{
      {"speakers", false}, {"headset", true}, {"hdmi", false}, {"phone", true}};
  struct Case {
    const char* what;
    const std::vector<AudioDevice>* devices;
    const Endpoints* endpoints;
    std::vector<std::string> visible;
  };
  // Tracing the first case: auto, alsa/default and openal/x are dropped. pulse/speakers is dropped
  // because PipeWire ids are present, and pipewire/headset is dropped as hands-free. With a failed
  // listing, the headset is still dropped because its description says Hands-Free. With an empty
  // listing, nothing stays.
  const Case cases[] = {
      {"PipeWire's outputs first, checked against the server",
       &mixed,
       &listed,
       {"pipewire/speakers", "pipewire/hdmi"}},
      {"no server: hands-free still dropped by its description",
       &mixed,
       &failed,
       {"pipewire/speakers", "pipewire/hdmi"}},
      {"a server without outputs", &mixed, &empty, {}},
      {"ids compared without letter case; a call profile dropped",
       &pulse_only,
       &listed,
       {"pulse/Speakers"}},
      {"without the sound server's names everything else stays",
       &no_server,
       &listed,
       {"alsa/default", "jack"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> visible;
    for (const auto& d : filter_audio_devices(*c.devices, *c.endpoints))
      visible.push_back(d.name);
    EXPECT_EQ(visible, c.visible) << c.what;
  }
}

// Entries are read both as name/description objects and as two-element arrays. Between parsing and
// filtering, auto, an empty name, a name with a tab and a 513-character name are all dropped,
// leaving pulse/ok.
TEST(AudioFilter, NamesThatAreNeverOffered) {
  const std::string long_name(513, 'a');
  const auto devices = parse_audio_devices(
      R"([{"name":"auto","description":"Autoselect"},{"name":"","description":"Empty"},)"
      R"({"name":"a\tb","description":"Tab"},{"name":")" +
      long_name + R"(","description":"Long"},["pulse/ok","Kept"]])");
  std::vector<std::string> names;
  for (const auto& d : filter_audio_devices(devices, error("no sound server")))
    names.push_back(d.name);
  EXPECT_EQ(names, std::vector<std::string>{"pulse/ok"});
}

}  // namespace
}  // namespace zuvan
