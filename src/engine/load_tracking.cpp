/*
 * Updates the shared LoadTracking record under its lock as the event loop sees load replies, file
 * loads and ends, and the engine's stop, and answers the loop's questions about which entry is
 * current. Each update wakes the waiters on load_settled after the lock is released.
 */
#include "engine/load_tracking.h"

#include <string_view>

#include "engine/player_state.h"

namespace zuvan {

std::optional<std::int64_t> load_reply_entry(const mpv_event& e) {
  if (e.data == nullptr) return std::nullopt;
  const mpv_node& result = static_cast<const mpv_event_command*>(e.data)->result;
  // Only a map result counts, and only its "playlist_entry_id" key with an integer value; any
  // other format gives none.
  if (result.format != MPV_FORMAT_NODE_MAP || result.u.list == nullptr) return std::nullopt;
  for (int k = 0; k < result.u.list->num; ++k) {
    if (std::string_view(result.u.list->keys[k]) == "playlist_entry_id" &&
        result.u.list->values[k].format == MPV_FORMAT_INT64) {
      return result.u.list->values[k].u.int64;
    }
  }
  return std::nullopt;
}

void note_load_reply(PlayerState& state, std::optional<std::int64_t> entry) {
  state.load_tracking.with([&](LoadTracking& t) {
    ++t.replies_seen;
    // E.g. with three requests sent, the first two replies only count; the third decides.
    if (t.replies_seen < t.requests_sent) return;  // a newer request is on its way
    t.entry = entry ? LoadTracking::Entry::Known : LoadTracking::Entry::Unknown;
    // Stays 0 for an unknown entry; it is read only when the entry is Known.
    t.entry_id = entry.value_or(0);
    // A refused request loads nothing; an entry may have loaded before its reply came.
    if (!entry || t.settled_entry == entry) t.loading = false;
  });
  state.load_settled.notify_all();
}

void note_load_settled(PlayerState& state, std::optional<std::int64_t> entry) {
  state.load_tracking.with([&](LoadTracking& t) {
    t.settled_entry = entry;
    // A pending request's own entry is matched when its reply comes.
    const bool newest = t.entry == LoadTracking::Entry::Unknown ||
                        (t.entry == LoadTracking::Entry::Known && (!entry || *entry == t.entry_id));
    if (newest) t.loading = false;
  });
  state.load_settled.notify_all();
}

void note_engine_stopped(PlayerState& state) {
  state.load_tracking.with([](LoadTracking& t) { t.loading = false; });
  state.load_settled.notify_all();
}

bool is_current_entry(PlayerState& state, std::int64_t entry_id) {
  return state.load_tracking.with([&](const LoadTracking& t) {
    // Pending: the reply has not come, so no entry is yet the open's.
    if (t.entry == LoadTracking::Entry::Pending) return false;
    return t.entry == LoadTracking::Entry::Unknown || t.entry_id == entry_id;
  });
}

bool newest_load_started(PlayerState& state, std::optional<std::int64_t> started) {
  return state.load_tracking.with([&](const LoadTracking& t) {
    if (t.entry == LoadTracking::Entry::Pending) return false;
    // An unnamed start counts as the new entry's once the reply is in.
    return t.entry == LoadTracking::Entry::Unknown || !started || *started == t.entry_id;
  });
}

}  // namespace zuvan
