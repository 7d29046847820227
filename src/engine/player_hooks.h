// What the player does at the engine's events beyond the binding's own work (the property
// cache, the page's events, load tracking, raw-stream times), and when a save has written
// files: the player layer registers its reactions before the event loop starts
// (player/player_reactions.h). Until then none runs.
#pragma once

#include <mpv/client.h>

#include <string>

#include "core/json_value.h"

namespace zuvan {

class AppHandle;
class PlayerState;

class PlayerHooks {
 public:
  virtual ~PlayerHooks() = default;

  // A change of an observed property that the player takes whole; true when it did (the loop
  // then neither keeps nor sends it).
  virtual bool take_property(PlayerState& state, AppHandle& app, const std::string& name,
                             const mpv_event_property& change) const;
  // A change the loop has kept in the property cache, before the page hears of it.
  virtual void property_kept(PlayerState& state, const std::string& name,
                             const json::Value& value) const;
  // The playing position or length changed; `force`: a seek has ended.
  virtual void progress_changed(PlayerState& state, bool force) const;
  // The engine starts a file that is not a raw stream's reopen.
  virtual void file_started(PlayerState& state) const;
  // A file that is not a raw stream's reopen has loaded.
  virtual void file_loaded(PlayerState& state) const;
  // The engine may have taken a file's resume entry out of its store: a file loaded or ended,
  // or the engine stopped.
  virtual void resume_entries_taken(PlayerState& state) const;
  // The engine plays again after a file start or a seek.
  virtual void playback_restarted(PlayerState& state) const;
  // The newest open showed its first frame.
  virtual void first_frame(PlayerState& state, AppHandle& app) const;
  // The newest open failed; its error is recorded and about to be sent.
  virtual void open_failed(PlayerState& state, AppHandle& app) const;
  // A save has written its files (on the save's thread): the current file's folder may hold
  // new ones.
  virtual void files_written(PlayerState& state) const;
};

// Reactions that do nothing: a player state's hooks until the player registers its own.
const PlayerHooks& no_player_hooks();

}  // namespace zuvan
