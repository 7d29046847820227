/*
 * Gives every hook an empty default body and checks a hooks object's property reactions against
 * the property rows. find_reaction returns the first reaction with a given name by a linear scan.
 * check_property_reactions walks the reactions first and the rows second, and returns at the first
 * disagreement with an error that names the property.
 */
#include "engine/player_hooks.h"

#include <algorithm>
#include <string>

#include "engine/property_names.h"

namespace zuvan {

std::span<const PropertyReaction> PlayerHooks::property_reactions() const {
  return {};
}
void PlayerHooks::progress_changed(PlayerState&, bool) const {}
void PlayerHooks::position_reported(const std::shared_ptr<PlayerState>&, double) const {}
void PlayerHooks::file_started(PlayerState&) const {}
void PlayerHooks::file_loaded(PlayerState&) const {}
void PlayerHooks::resume_entries_taken(PlayerState&) const {}
void PlayerHooks::playback_restarted(PlayerState&) const {}
void PlayerHooks::restart_taken(const std::shared_ptr<PlayerState>&) const {}
void PlayerHooks::first_frame(PlayerState&, AppHandle&) const {}
void PlayerHooks::open_failed(PlayerState&, AppHandle&) const {}
void PlayerHooks::files_written(PlayerState&) const {}

// A function-local static, built on the first call and shared by every caller; each PlayerState's
// constructor points its hooks at it.
const PlayerHooks& no_player_hooks() {
  static const PlayerHooks none;
  return none;
}

const PropertyReaction* find_reaction(const PlayerHooks& hooks, std::string_view name) {
  const auto reactions = hooks.property_reactions();
  const auto it = std::find_if(reactions.begin(), reactions.end(),
                               [&](const PropertyReaction& r) { return r.name == name; });
  return it == reactions.end() ? nullptr : &*it;
}

Status check_property_reactions(const PlayerHooks& hooks) {
  for (const PropertyReaction& reaction : hooks.property_reactions()) {
    const std::string name(reaction.name);
    const PropertyRow* row = find_property(name);
    if (row == nullptr) return error("a reaction to " + name + ", which is not observed");
    if (!row->player_reacts) return error("a reaction to " + name + ", whose row has none");
    const bool takes = row->loop == LoopReaction::ToPlayer;
    // A ToPlayer row needs the take callback, and any other row needs the kept callback. For
    // example, a reaction to a Keep row that sets only take fails here.
    if (takes ? reaction.take == nullptr : reaction.kept == nullptr) {
      return error("the reaction to " + name + " is not of the kind its row calls for");
    }
    // find_reaction yields the first reaction with this name, so a later duplicate compares
    // unequal to itself here.
    if (find_reaction(hooks, name) != &reaction) return error("two reactions to " + name);
  }
  for (const PropertyRow& row : kPropertyRows) {
    if (row.player_reacts && find_reaction(hooks, row.name) == nullptr) {
      return error(std::string("no reaction to ") + row.name + ", whose row calls for one");
    }
  }
  return {};
}

}  // namespace zuvan
