/*
 * Builds the page's get_snapshot answer: the player's state is copied into a Snapshot with its
 * locks held together, then written as one JSON object through kSnapshotShape, which gives each
 * member's key and writer.
 */
#include "commands/snapshot.h"

#include "commands/mini_state.h"
#include "core/build.h"
#include "core/json_record.h"
#include "core/utf8.h"
#include "engine/events.h"
#include "engine/player_state.h"
#include "player/neighbors.h"
#include "raw/raw_info.h"
#include "settings/settings.h"

namespace zuvan {

namespace {

// Everything the snapshot tells, copied out of the player's state in one consistent picture.
struct Snapshot {
  std::optional<std::string> engine_error;
  std::vector<std::string> warnings;
  PropertyCache props;
  Settings settings;
  std::optional<ReadyReport> last_ready;
  std::optional<PlaybackError> last_error;
  std::optional<std::string> opening;
  std::optional<std::string> engine_version;
  std::optional<std::string> ffmpeg_version;
  bool debug_build = kDebugBuild;
  std::string data_dir;
  Neighbors neighbors;
  std::optional<RawInfo> raw;
  // True while MiniState holds the normal window's geometry, that is while mini mode is on.
  bool mini = false;
};

// Every observed property's last value, by name in ascending byte order.
void write_props(json::Writer& out, const PropertyCache& props) {
  out.begin_object();
  for (const auto& [name, value] : props.values()) {
    out.key(name);
    out.value(value);
  }
  out.end_object();
}

using json::custom_field;
using json::field;
using json::write_optional;

// The entries' order is the order of the keys in the output; custom_field entries name the writer
// for members that are not plain values.
constexpr json::RecordShape<Snapshot, 14> kSnapshotShape{
    "struct Snapshot",
    {{
        field<&Snapshot::engine_error>("engineError"),
        custom_field<&Snapshot::warnings, nullptr, json::write_texts>("warnings"),
        custom_field<&Snapshot::props, nullptr, write_props>("props"),
        custom_field<&Snapshot::settings, nullptr, write_settings_json>("settings"),
        custom_field<&Snapshot::last_ready, nullptr,
                     write_optional<write_ready_report, ReadyReport>>("lastReady"),
        custom_field<&Snapshot::last_error, nullptr,
                     write_optional<write_playback_error, PlaybackError>>("lastError"),
        field<&Snapshot::opening>("opening"),
        field<&Snapshot::engine_version>("engineVersion"),
        field<&Snapshot::ffmpeg_version>("ffmpegVersion"),
        field<&Snapshot::debug_build>("debugBuild"),
        field<&Snapshot::data_dir>("dataDir"),
        custom_field<&Snapshot::neighbors, nullptr, write_neighbors>("neighbors"),
        custom_field<&Snapshot::raw, nullptr, write_optional<write_raw_info, RawInfo>>("raw"),
        field<&Snapshot::mini>("mini"),
    }}};

}  // namespace

std::string snapshot_json(PlayerState& p, MiniState& mini) {
  Snapshot s;
  const EngineVersions versions = p.engine_versions.copy();
  {
    // One consistent picture: the groups are held together, in the player's lock order.
    auto error_lock = p.engine_error.lock();
    auto warnings_lock = p.warnings.lock();
    auto props_lock = p.props.lock();
    auto settings_lock = p.settings.lock();
    auto ready_lock = p.last_ready.lock();
    auto last_error_lock = p.last_error.lock();
    s.engine_error = *error_lock;
    s.warnings = *warnings_lock;
    s.props = *props_lock;
    s.settings = *settings_lock;
    s.last_ready = *ready_lock;
    s.last_error = *last_error_lock;
    // The opening file is reported only while its first frame is awaited; otherwise the member
    // stays null.
    if (p.awaiting_first_frame) s.opening = p.opening.copy();
    // The versions were copied before these locks were taken; they are shown only while an engine
    // is present, else both stay null.
    if (p.engine) {
      s.engine_version = versions.mpv;
      s.ffmpeg_version = versions.ffmpeg;
    }
    auto neighbors_lock = p.neighbors.lock();
    s.neighbors = *neighbors_lock;
    p.raw.with([&](const std::optional<RawStream>& stream) {
      if (stream) s.raw = raw_info(*stream);
    });
    s.mini = mini.saved.with([](const auto& saved) { return saved.has_value(); });
  }
  // The data folder is read outside the locks, as a plain member, and made valid UTF-8 for the
  // JSON text.
  s.data_dir = utf8::to_valid(p.data_dir.string());

  json::Writer out;
  json::write_record(out, s, kSnapshotShape);
  return out.take();
}

Answer get_snapshot(CommandCall& call) {
  ZUVAN_TAKE(player, call.player());
  ZUVAN_TAKE(mini, call.mini());
  return snapshot_json(*player, *mini);
}

// The keys come from kSnapshotShape itself, so they match what snapshot_json writes.
std::vector<json::RecordKeys> snapshot_record_keys() {
  return {json::keys_of(kSnapshotShape)};
}

}  // namespace zuvan
