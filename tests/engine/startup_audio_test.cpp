/*
 * Checks check_saved_audio_device against a table of saved device names and endpoint listings. A
 * name with an exact pulse/ or pipewire/ prefix is looked up in the listing, ignoring letter case.
 * The prefixes alsa/, openal/, sdl/ and jack/ are Unsupported even when the listing failed. Only
 * an Applied status carries the saved name.
 */
#include "engine/startup_audio.h"

#include <gtest/gtest.h>

namespace zuvan {
namespace {

TEST(SavedAudioDevice, StatusTable) {
  using Kind = StartupAudioStatus::Kind;
  const Result<std::vector<RenderEndpoint>> listed = std::vector<RenderEndpoint>{
      {"alsa_output.usb-Headset", false}, {"bluez_output.phone.handsfree", true}};
  const Result<std::vector<RenderEndpoint>> empty = std::vector<RenderEndpoint>{};
  const Result<std::vector<RenderEndpoint>> failed = error("no endpoint list");
  struct Case {
    std::optional<std::string> saved;
    const Result<std::vector<RenderEndpoint>>* endpoints;
    Kind kind;
  };
  // A listed hands-free name is Unsupported. A name missing from the list, or an empty list, gives
  // Missing. A failed listing, or a prefix such as oss/, gives Unchecked.
  const Case cases[] = {
      {std::nullopt, &listed, Kind::NotSaved},
      {"pipewire/alsa_output.usb-Headset", &listed, Kind::Applied},
      {"pulse/ALSA_OUTPUT.usb-headset", &listed, Kind::Applied},    // letter case ignored
      {"PULSE/alsa_output.usb-Headset", &listed, Kind::Unchecked},  // the prefix is exact
      {"pulse/alsa_output.usb-Headset2", &listed, Kind::Missing},
      {"pulse/alsa_output.usb-Headset", &empty, Kind::Missing},
      {"pulse/bluez_output.phone.handsfree", &listed, Kind::Unsupported},
      {"pulse/alsa_output.usb-Headset", &failed, Kind::Unchecked},
      {"alsa/default", &listed, Kind::Unsupported},  // another sound system
      {"openal/x", &listed, Kind::Unsupported},
      {"sdl/", &listed, Kind::Unsupported},
      {"jack/", &failed, Kind::Unsupported},
      {"jack", &failed, Kind::Unchecked},
      {"oss/dsp", &listed, Kind::Unchecked},
  };
  for (const auto& c : cases) {
    const auto status = check_saved_audio_device(c.saved, *c.endpoints);
    EXPECT_EQ(status.kind, c.kind) << c.saved.value_or("(none)");
    EXPECT_EQ(status.name, c.kind == Kind::Applied ? *c.saved : "");
  }
}

}  // namespace
}  // namespace zuvan
