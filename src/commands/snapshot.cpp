#include "commands/snapshot.h"

#include "commands/mini_state.h"
#include "core/build.h"
#include "core/utf8.h"
#include "engine/events.h"
#include "engine/neighbors.h"
#include "engine/player_state.h"
#include "raw/raw_info.h"
#include "settings/settings.h"

namespace zuvan {

std::string snapshot_json(PlayerState& p, MiniState& mini) {
  std::optional<std::string> engine_error, opening, engine_version, ffmpeg_version;
  std::vector<std::string> warnings;
  PropertyCache props;
  Settings settings;
  std::optional<ReadyReport> last_ready;
  std::optional<PlaybackError> last_error;
  Neighbors neighbors;
  std::optional<RawInfo> raw;
  bool mini_on = false;
  const EngineVersions versions = p.engine_versions.copy();
  {
    // One consistent picture: the groups are held together, in the player's lock order.
    auto error_lock = p.engine_error.lock();
    auto warnings_lock = p.warnings.lock();
    auto props_lock = p.props.lock();
    auto settings_lock = p.settings.lock();
    auto ready_lock = p.last_ready.lock();
    auto last_error_lock = p.last_error.lock();
    engine_error = *error_lock;
    warnings = *warnings_lock;
    props = *props_lock;
    settings = *settings_lock;
    last_ready = *ready_lock;
    last_error = *last_error_lock;
    if (p.awaiting_first_frame) opening = p.opening.copy();
    if (p.engine) {
      engine_version = versions.mpv;
      ffmpeg_version = versions.ffmpeg;
    }
    auto neighbors_lock = p.neighbors.lock();
    neighbors = *neighbors_lock;
    p.raw.with([&](const std::optional<RawStream>& stream) {
      if (stream) raw = raw_info(*stream);
    });
    mini_on = mini.saved.with([](const auto& saved) { return saved.has_value(); });
  }

  json::Writer out;
  out.begin_object();
  out.key("engineError");
  out.optional_string(engine_error);
  out.key("warnings");
  out.begin_array();
  for (const auto& w : warnings)
    out.string(w);
  out.end_array();
  out.key("props");
  out.begin_object();
  for (const auto& [name, value] : props.values()) {  // ascending byte order
    out.key(name);
    out.value(value);
  }
  out.end_object();
  out.key("settings");
  write_settings_json(out, settings);
  out.key("lastReady");
  out.optional(last_ready, write_ready_report);
  out.key("lastError");
  out.optional(last_error, write_playback_error);
  out.key("opening");
  out.optional_string(opening);
  out.key("engineVersion");
  out.optional_string(engine_version);
  out.key("ffmpegVersion");
  out.optional_string(ffmpeg_version);
  out.key("debugBuild");
  out.boolean(kDebugBuild);
  out.key("dataDir");
  out.string(utf8::to_valid(p.data_dir.string()));
  out.key("neighbors");
  write_neighbors(out, neighbors);
  out.key("raw");
  out.optional(raw, write_raw_info);
  out.key("mini");
  out.boolean(mini_on);
  out.end_object();
  return out.take();
}

Answer get_snapshot(CommandCall& call) {
  ZUVAN_TAKE(player, call.player());
  ZUVAN_TAKE(mini, call.mini());
  return snapshot_json(*player, *mini);
}

}  // namespace zuvan
