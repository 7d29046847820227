#include "engine/engine_options.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/build.h"
#include "core/clock.h"
#include "core/files.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/utf8.h"
#include "engine/engine_calls.h"
#include "engine/property_names.h"
#include "engine/video_filter_chain.h"

namespace zuvan {

namespace {

std::string path_text(const std::filesystem::path& p) {
  return utf8::to_valid(p.string());
}
const char* yes_no(bool on) {
  return on ? "yes" : "no";
}

}  // namespace

EngineProfile window_engine_profile() {
  return {libmpv_candidates(), false, "null"};
}
EngineProfile headless_engine_profile() {
  return {libmpv_candidates(), true, "null"};
}

std::string join_filters(const std::vector<std::string>& filters) {
  return joined(filters, ',');
}

std::string audio_filter_chain(bool night, bool edit, bool edit_muted) {
  std::vector<std::string> filters;
  if (night) {
    filters.push_back(
        "@zuvan-night:lavfi=[acompressor=threshold=0.056:ratio=6:attack=10:release=150:"
        "makeup=2.5]");
  }
  if (edit) {
    filters.push_back(edit_muted ? "@zuvan-edit:lavfi=[volume=volume=0]"
                                 : "@zuvan-edit:lavfi=[volume=volume=1]");
  }
  return join_filters(filters);
}

std::vector<EngineOption> sub_style_options(const SubStyle& style) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const double scaled = numbers::round_half_away(style.box_strength / 100 * 255);
  const auto alpha = static_cast<unsigned>(numbers::clamp(scaled, 0, 255));
  std::string box_color = "#";
  box_color.push_back(kHex[alpha >> 4]);
  box_color.push_back(kHex[alpha & 0xF]);
  box_color += "000000";
  return {
      {"sub-font", style.font.empty() ? "sans-serif" : style.font},
      {"sub-color", style.color},
      {"sub-border-style", style.boxed ? "opaque-box" : "outline-and-shadow"},
      {"sub-border-color", style.boxed ? box_color : "#FF000000"},
      {"sub-border-size", style.boxed ? "4" : numbers::plain_decimal(style.outline)},
      {"sub-shadow-offset", "0"},
      {"sub-ass-override", style.override_styled ? "force" : "scale"},
  };
}

std::vector<EngineOption> startup_options(const std::filesystem::path& data_dir, const Settings& s,
                                          const EngineProfile& profile) {
  std::vector<EngineOption> options = {
      {"vo", profile.null_outputs ? "null" : "libmpv"},
      {"hwdec", s.hardware_decoding ? "auto-safe" : "no"},
      {"gpu-shader-cache-dir", path_text(data_dir / "shader-cache")},
      {"idle", "yes"},
      // The window's engine may open its video output only once the video surface has
      // connected its renderer; the surface then sets this to "yes".
      {"force-window", profile.null_outputs ? "yes" : "no"},
      {"keep-open", "yes"},
      {"input-default-bindings", "no"},
      {"input-vo-keyboard", "no"},
      {"input-cursor", "no"},
      {"input-media-keys", "no"},
      {"window-dragging", "no"},
      {"cursor-autohide", "no"},
      {"drag-and-drop", "no"},
      {"osd-level", "0"},
      {"osc", "no"},
      {"ytdl", "no"},
      {"load-scripts", "no"},
      {"load-stats-overlay", "no"},
      {"load-console", "no"},
      {"load-auto-profiles", "no"},
      {"load-select", "no"},
      {"load-positioning", "no"},
      {"load-commands", "no"},
      {"load-context-menu", "no"},
      {"access-references", "no"},
      {"cache", "yes"},
      {"demuxer-max-bytes", "64MiB"},
      {"demuxer-max-back-bytes", "64MiB"},
      // The engine's own deinterlacer stays off: the "vf" chain deinterlaces (as "auto", once
      // a frame is marked interlaced).
      {"deinterlace", "no"},
      {"sub-auto", "fuzzy"},
      {"sub-file-paths", "subs;Subs;subtitles;Subtitles"},
      {"save-position-on-quit", "no"},
      {"resume-playback", yes_no(s.remember_position)},
      {"watch-later-dir", path_text(data_dir / "watch_later")},
      {"watch-later-options", std::string(kResumeOptions)},
      {"screenshot-format", "png"},
      // The sound server (and the desktop's volume mixer) names the player by its own name,
      // and its stream by the file's name (the engine's title is its sound stream's title).
      {"audio-client-name", std::string(kProductName)},
      {"title", "${filename}"},
      {"volume-max", "130"},
      {"volume", numbers::plain_decimal(s.volume)},
      {"mute", yes_no(s.muted)},
      {"sub-scale", numbers::plain_decimal(s.sub_scale)},
      {"af", audio_filter_chain(s.night_mode, false)},
      {"vf", video_filter_chain(0, 0, "auto", false)},
  };
  if (profile.null_outputs) {
    options.emplace_back("ao", profile.null_sound_output);
  } else {
    // The window's video surface renders in software: no hardware-decoding interop.
    options.emplace_back("gpu-hwdec-interop", "no");
  }
  // The engine reads its configuration only from a private, empty folder; with a
  // configuration it also writes and reads resume positions.
  options.emplace_back("config", "yes");
  options.emplace_back("config-dir", path_text(data_dir / "mpv-config"));
  for (auto& option : sub_style_options(s.sub_style))
    options.push_back(std::move(option));
  if (s.diagnostic_log) options.emplace_back("log-file", path_text(data_dir / "mpv-log.txt"));
  return options;
}

std::vector<EngineOption> adapt_engine_options(std::vector<EngineOption> options,
                                               unsigned api_minor) {
  if (api_minor > 0) return options;  // the adaptations below were measured on client API 2.0

  // Options that 2.0 lacks and that have no counterpart.
  static constexpr std::array<std::string_view, 5> kAbsent = {
      "drag-and-drop", "load-select", "load-positioning", "load-commands", "load-context-menu"};
  std::string box_color = "#00000000";
  for (const auto& [name, value] : options) {
    if (name == "sub-border-color") box_color = value;
  }

  std::vector<EngineOption> adapted;
  adapted.reserve(options.size());
  for (auto& [name, value] : options) {
    if (std::find(kAbsent.begin(), kAbsent.end(), name) != kAbsent.end()) continue;
    if (name == "load-console") {
      adapted.emplace_back("load-osd-console", value);
    } else if (name == "watch-later-dir") {
      adapted.emplace_back("watch-later-directory", value);
    } else if (name == "sub-border-style") {
      // No border styles: the box is the text's background colour, transparent without one.
      adapted.emplace_back("sub-back-color", value == "opaque-box" ? box_color : "#00000000");
    } else if (name == "sub-file-paths") {
      // A path list: its separator on this system is ":".
      std::replace(value.begin(), value.end(), ';', ':');
      adapted.emplace_back(name, value);
    } else {
      adapted.emplace_back(std::move(name), std::move(value));
    }
  }
  return adapted;
}

EngineLoadResult create_player_engine(const std::filesystem::path& data_dir, Settings settings,
                                      const EngineProfile& profile) {
  EngineLoadResult result;
  result.audio_status = {StartupAudioStatus::Kind::Unchecked, {}};

  const auto chosen =
      std::find_if(profile.candidates.begin(), profile.candidates.end(), usable_engine_candidate);
  if (chosen == profile.candidates.end()) {
    std::string looked;
    for (std::size_t i = 0; i < profile.candidates.size(); ++i) {
      if (i > 0) looked += "; ";
      looked += path_text(profile.candidates[i]);
    }
    result.engine = error(std::string(kEngineLibraryName) + " was not found. Looked in: " + looked);
    result.loaded_at = now_ms();
    return result;
  }

  result.engine = load_engine(*chosen);
  if (!result.engine) {
    result.loaded_at = now_ms();
    return result;
  }
  const EngineApi& api = **result.engine;

  // The engine writes resume positions, caches and its log into the data folder: make it
  // private before the engine creates anything there.
  if (Status made = create_folders(data_dir, 0700); !made) {
    result.warnings.push_back("could not create " + path_text(data_dir) + ": " + made.error());
  }
  for (const auto& [name, value] :
       adapt_engine_options(startup_options(data_dir, settings, profile), api.api_minor())) {
    if (Status set = engine_set_option(api, name, value); !set) {
      result.warnings.push_back(set.error());
    }
  }

  if (settings.audio_device) {
    result.audio_status = check_saved_audio_device(settings.audio_device, list_render_endpoints());
  } else {
    result.audio_status = {StartupAudioStatus::Kind::NotSaved, {}};
  }
  if (result.audio_status.kind == StartupAudioStatus::Kind::Applied) {
    if (Status set = engine_set_option(api, property::kAudioDevice, result.audio_status.name);
        !set) {
      result.warnings.push_back(set.error());
    }
  }
  result.loaded_at = now_ms();
  return result;
}

}  // namespace zuvan
