/*
 * Sends a user notice to the page as a JSON string literal, and drops it while no application
 * handle exists.
 */
#include "player/notice.h"

#include <memory>

#include "core/json_writer.h"
#include "engine/events.h"
#include "engine/player_state.h"

namespace zuvan {

void emit_notice(PlayerState& state, std::string_view text) {
  const std::shared_ptr<AppHandle> app = state.app.get();
  if (!app) return;
  app->emit(events::kNotice, json::to_string_literal(text));
}

}  // namespace zuvan
