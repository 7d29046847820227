/*
 * Bodies of the editor's page commands, each answering compact JSON text. Most take the edit state
 * and the row's arguments, pass them to the editor's queries and write the result through compact.
 * edit_export also needs the player, and the two preview bodies work only on the player.
 * edit_preview swaps its flag and sends the audio filter chain under the chain's lock, putting the
 * flag back when the send fails.
 */
#include "commands/edit_commands.h"

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "core/json_writer.h"
#include "editor/jobs/export_intake.h"
#include "editor/run/edit_queries.h"
#include "engine/audio_filter_chain.h"
#include "engine/engine_calls.h"
#include "engine/player_state.h"
#include "player/preview_skips.h"

namespace zuvan {

namespace {

// The compact JSON of a record, written by `write`.
template <class T>
std::string compact(void (*write)(json::Writer&, const T&), const T& record) {
  json::Writer out;
  write(out, record);
  return out.take();
}

}  // namespace

Answer edit_info(CommandCall& c) {
  ZUVAN_TAKE(state, c.edit_state());
  ZUVAN_TAKE(args, c.args());
  ZUVAN_TAKE(info, zuvan::edit_info(*state, args.get<std::string>(0)));
  return compact(write_media_info, info);
}

Answer edit_plan(CommandCall& c) {
  ZUVAN_TAKE(state, c.edit_state());
  ZUVAN_TAKE(args, c.args());
  // The row's order is path, ops, soundOnly. The call's arrival number goes along with them.
  ZUVAN_TAKE(plan,
             zuvan::edit_plan(*state, args.get<std::string>(0), args.get<std::vector<EditOp>>(1),
                              args.get<bool>(2), c.arrival()));
  return compact(write_edit_plan, plan);
}

Answer edit_split_plan(CommandCall& c) {
  ZUVAN_TAKE(state, c.edit_state());
  ZUVAN_TAKE(args, c.args());
  ZUVAN_TAKE(plan, zuvan::edit_split_plan(*state, args.get<ExportRequest>(0), c.arrival()));
  return compact(write_edit_plan, plan);
}

Answer edit_join_check(CommandCall& c) {
  ZUVAN_TAKE(state, c.edit_state());
  ZUVAN_TAKE(args, c.args());
  ZUVAN_TAKE(reason, zuvan::edit_join_check(*state, args.get<std::vector<std::string>>(0)));
  // Null when the query gives no reason, else the reason as a JSON string.
  return reason ? json::to_string_literal(*reason) : std::string("null");
}

Answer edit_export(CommandCall& c) {
  ZUVAN_TAKE(state, c.edit_state());
  ZUVAN_TAKE(player, c.player());
  ZUVAN_TAKE(args, c.args());
  ZUVAN_CHECK(start_export(c.app(), *state, player, std::move(args.get<ExportRequest>(0))));
  return std::string("null");
}

Answer edit_cancel(CommandCall& c) {
  ZUVAN_TAKE(state, c.edit_state());
  cancel_export(*state);
  return std::string("null");
}

Answer edit_preview(CommandCall& call) {
  ZUVAN_TAKE(player, call.player());
  ZUVAN_TAKE(args, call.args());
  const bool on = args.get<bool>(0);
  ZUVAN_TAKE(engine, engine_ready(*player));
  // Held while the flag is swapped and the chain is sent, so two toggles cannot interleave their
  // sends.
  std::lock_guard chain(player->af_chain);
  const bool old = player->edit_preview_on.exchange(on);
  // Already in the asked state: nothing is sent.
  if (old == on) return std::string("null");
  // Any switch clears the muted mark before the new chain is sent.
  player->edit_preview_muted = false;
  if (Status sent = send_filter_chain(*player, *engine, night_mode(*player)); !sent) {
    player->edit_preview_on = old;  // nothing changed in the engine: a retry sends again
    return std::move(sent).take_error();
  }
  return std::string("null");
}

Answer edit_preview_skips(CommandCall& call) {
  ZUVAN_TAKE(player, call.player());
  ZUVAN_TAKE(args, call.args());
  // Path, then the ranges to skip, then the ranges to mute, moved out since args is not read
  // again.
  set_preview_skips(*player, std::move(args.get<std::string>(0)),
                    std::move(args.get<std::vector<std::array<double, 2>>>(1)),
                    std::move(args.get<std::vector<std::array<double, 2>>>(2)));
  return std::string("null");
}

}  // namespace zuvan
