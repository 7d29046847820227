#include "player/player_reactions.h"

#include <array>
#include <span>
#include <string>

#include "core/text.h"
#include "engine/events.h"
#include "engine/player_state.h"
#include "engine/property_cache.h"
#include "engine/property_names.h"
#include "player/audio_follow.h"
#include "player/audio_track_rule.h"
#include "player/first_frame.h"
#include "player/launcher_progress.h"
#include "player/neighbors.h"
#include "player/player_commands.h"
#include "player/player_start.h"
#include "player/preview_skips.h"
#include "player/raw_open.h"
#include "player/resume_entries.h"
#include "player/video_filters.h"
#include "shell/app_handle.h"

namespace zuvan {

namespace {

void log_filter_failure(const Status& s) {
  if (!s) log_stderr("vf: " + s.error());
}

// The engine showed a frame marked interlaced: "auto" deinterlaces from now on.
void interlaced_frame(PlayerState& state, AppHandle&, const mpv_event_property& p) {
  if (p.format == MPV_FORMAT_FLAG && p.data != nullptr && *static_cast<const int*>(p.data)) {
    log_filter_failure(note_interlaced_frame(state, *state.engine));
  }
}

// The page knows the video filter chain as the deinterlacing mode it holds ("deinterlace"),
// told once for each change of mode.
void follow_deinterlacing(PlayerState& state, AppHandle& app, const mpv_event_property& p) {
  json::Value mode = p.format == MPV_FORMAT_NODE
                         ? deinterlace_in_force(static_cast<const mpv_node*>(p.data))
                         : json::Value();
  const bool changed = state.props.with(
      [&](PropertyCache& props) { return props.change(property::kDeinterlace, mode); });
  if (changed) emit_prop(app, property::kDeinterlace, mode);
}

// The page gets the outputs it may show; a chosen output that went or came back is followed.
void audio_devices(PlayerState& state, AppHandle& app, const mpv_event_property& p) {
  const std::string name(property::kAudioDeviceList);
  const json::Value value = follow_audio_devices(state, property_value(name, p.format, p.data));
  state.props.with([&](PropertyCache& props) { props.set(name, value); });
  emit_prop(app, name, value);
}

// The picture levels reach the picture through the video filter chain.
void picture_level(PlayerState& state, const json::Value&) {
  log_filter_failure(update_video_filters(state, *state.engine));
}

// Playing, paused, idle and at the end: what the launcher's progress shows.
void playback_state(PlayerState& state, const json::Value&) {
  update_launcher_progress(state, false);
}

// At the end of a file the folder is looked at again for the files beside it.
void end_reached(PlayerState& state, const json::Value& value) {
  update_launcher_progress(state, false);
  if (value.kind() == json::Kind::Bool && value.as_bool()) (void)rescan_neighbors(state);
}

// By property: those the event loop leaves to the player are taken whole, the others run once
// the loop has kept their value (the rows of engine/property_names.h say which).
constexpr std::array<PropertyReaction, 8> kReactions = {{
    {property::kVf, &follow_deinterlacing, nullptr},
    {property::kVideoFrameInterlaced, &interlaced_frame, nullptr},
    {property::kAudioDeviceList, &audio_devices, nullptr},
    {property::kBrightness, nullptr, &picture_level},
    {property::kContrast, nullptr, &picture_level},
    {property::kIdleActive, nullptr, &playback_state},
    {property::kPause, nullptr, &playback_state},
    {property::kEofReached, nullptr, &end_reached},
}};

class PlayerReactions final : public PlayerHooks {
 public:
  std::span<const PropertyReaction> property_reactions() const override { return kReactions; }

  void progress_changed(PlayerState& state, bool force) const override {
    update_launcher_progress(state, force);
  }

  void position_reported(const std::shared_ptr<PlayerState>& state,
                         double position) const override {
    skip_removed_part(state, position);
    follow_preview_mute(*state, position);
    // A raw stream's file emptied or replaced while it plays is found at once, not at the next
    // seek: its new index tells, and holds the position at 0 when nothing is left.
    (void)index_changed_raw_stream_again(state, false);
  }

  // Frames of the last file that the chain of the new open let through unfiltered may have
  // been taken for the new file's.
  void file_started(PlayerState& state) const override {
    log_filter_failure(forget_interlaced_frames(state, *state.engine));
  }

  void file_loaded(PlayerState& state) const override { prefer_aac_over_apac(*state.engine); }

  void resume_entries_taken(PlayerState& state) const override { put_back_resume_entries(state); }

  // A file whose first frame is marked interlaced like the last file's frames changes no
  // observed flag: the frame on screen is asked for.
  void playback_restarted(PlayerState& state) const override {
    log_filter_failure(check_interlaced_frame(state, *state.engine));
  }

  // A frame-back-step that waited for the one before it goes now, and playback that waited for
  // its seek past a removed part starts.
  void restart_taken(const std::shared_ptr<PlayerState>& state) const override {
    send_waiting_back_step(state);
    play_after_landing(state);
  }

  void first_frame(PlayerState& state, AppHandle& app) const override {
    report_first_frame(state, app);
  }

  void open_failed(PlayerState& state, AppHandle& app) const override {
    reveal_main_window(state, app);
  }

  // The folder is looked at again for a saved file beside the current one.
  void files_written(PlayerState& state) const override { (void)rescan_neighbors(state); }
};

}  // namespace

const PlayerHooks& player_reactions() {
  static const PlayerReactions reactions;
  return reactions;
}

void register_player_reactions(PlayerState& state) {
  state.hooks = &player_reactions();
}

}  // namespace zuvan
