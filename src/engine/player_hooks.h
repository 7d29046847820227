// What the player does at the engine's events beyond the binding's own work (the property
// cache, the page's events, load tracking, raw-stream times), and when a save has written
// files: the player layer registers its reactions before the event loop starts
// (player/player_reactions.h). Until then none runs.
#pragma once

#include <mpv/client.h>

#include <memory>
#include <span>
#include <string_view>

#include "core/json_value.h"
#include "core/result.h"

namespace zuvan {

class AppHandle;
class PlayerState;

// The player's reaction to the changes of one property, registered by the property's name for a
// row that says the player reacts (engine/property_names.h).
struct PropertyReaction {
  std::string_view name;
  // For a property the event loop leaves to the player: takes each change whole.
  void (*take)(PlayerState&, AppHandle&, const mpv_event_property&) = nullptr;
  // For a property the event loop keeps: runs once the value is kept, before the page hears
  // of it.
  void (*kept)(PlayerState&, const json::Value&) = nullptr;
};

class PlayerHooks {
 public:
  virtual ~PlayerHooks() = default;

  // The reactions to property changes, by property.
  virtual std::span<const PropertyReaction> property_reactions() const;
  // The playing position or length changed; `force`: a seek has ended.
  virtual void progress_changed(PlayerState& state, bool force) const;
  // The engine reports a new position (seconds) while no seek settles: it has just put up the
  // picture at that position, or is about to.
  virtual void position_reported(const std::shared_ptr<PlayerState>& state, double position) const;
  // The engine starts a file that is not a raw stream's reopen.
  virtual void file_started(PlayerState& state) const;
  // A file that is not a raw stream's reopen has loaded.
  virtual void file_loaded(PlayerState& state) const;
  // The engine may have taken a file's resume entry out of its store: a file loaded or ended,
  // or the engine stopped.
  virtual void resume_entries_taken(PlayerState& state) const;
  // The engine plays again after a file start or a seek.
  virtual void playback_restarted(PlayerState& state) const;
  // The restart has been taken in: the seek it ended is no longer in flight.
  virtual void restart_taken(const std::shared_ptr<PlayerState>& state) const;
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

// The reaction of `hooks` to property `name`; none when it has none.
const PropertyReaction* find_reaction(const PlayerHooks& hooks, std::string_view name);

// Where the reactions of `hooks` and the property rows disagree: a reaction to a property
// without a row, or whose row does not say the player reacts, or of the wrong kind for its
// row, or a row that says the player reacts without one; names the property.
Status check_property_reactions(const PlayerHooks& hooks);

}  // namespace zuvan
