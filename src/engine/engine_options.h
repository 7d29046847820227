// The engine loader: finds and loads the engine library, sets the player's start-up options
// from the settings and checks the saved audio output. Also the option builders that the
// settings commands reuse: the subtitle style options and the audio filter chain.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "engine/engine_api.h"
#include "engine/startup_audio.h"
#include "settings/settings.h"

namespace zuvan {

using EngineOption = std::pair<std::string, std::string>;

// What a resume entry keeps besides the position: the tracks, whether the subtitles are hidden
// (kept as the track "no" is) and the delays. The position is always kept; naming "start" here
// as well makes a later save of a resumed file write the old resume point after the new one,
// and the old one wins.
inline constexpr std::string_view kResumeOptions = "aid,sid,sub-visibility,sub-delay,audio-delay";
// The same without the subtitle track, for a track that the next open will not have (a
// subtitle file added to the file): that open then picks its track as for a first open.
inline constexpr std::string_view kResumeOptionsWithoutSubtitle =
    "aid,sub-visibility,sub-delay,audio-delay";

// Where the engine comes from and where it draws.
struct EngineProfile {
  std::vector<std::filesystem::path> candidates;
  // "vo" = "null" and "ao" = `null_sound_output`: no window and, unless the tests ask for
  // the sound server ("pulse"), no sound device (tests, the headless driver).
  bool null_outputs = false;
  std::string null_sound_output = "null";
};
// The player's own engine: the library beside the program or the system's, drawing into the
// window's video surface.
EngineProfile window_engine_profile();
// The same library without any video or sound output.
EngineProfile headless_engine_profile();

struct EngineLoadResult {
  std::vector<std::string> warnings;  // texts of refused options, in order
  Result<std::shared_ptr<EngineApi>> engine = error("the engine loader has not run");
  StartupAudioStatus audio_status;
  double loaded_at = 0;  // when the loader finished, ms since 1970
};

// The engine-loader thread's body: never fails as a whole. The instance is created but not
// initialised. The process's LC_NUMERIC must be "C" (the engine refuses to start otherwise).
EngineLoadResult create_player_engine(const std::filesystem::path& data_dir, Settings settings,
                                      const EngineProfile& profile);

// The start-up options in the order they are set, for these settings (before the
// adaptation to the engine version).
std::vector<EngineOption> startup_options(const std::filesystem::path& data_dir,
                                          const Settings& settings, const EngineProfile& profile);

// The seven subtitle options of a style, in order: sub-font, sub-color, sub-border-style,
// sub-border-color, sub-border-size, sub-shadow-offset, sub-ass-override.
std::vector<EngineOption> sub_style_options(const SubStyle& style);

// Filters joined into one chain text, as "af" and "vf" take it.
std::string join_filters(const std::vector<std::string>& filters);

// The "af" chain: the night filter, then the edit-preview filter, joined by ",". A muted
// preview filter passes no sound (for engines whose filters cannot be told so while running).
std::string audio_filter_chain(bool night, bool edit, bool edit_muted = false);

// Adapts options to the engine's client API version: options this version lacks are left
// out or replaced by their counterparts, and values it does not take are mapped.
std::vector<EngineOption> adapt_engine_options(std::vector<EngineOption> options,
                                               unsigned api_minor);

}  // namespace zuvan
