/*
 * Applies the page's settings changes: each command updates the player's live Settings, passes
 * what changed on to the engine, writes the settings file and answers the settings as JSON.
 */
#include "commands/settings_commands.h"

#include "core/text.h"
#include "engine/audio_filter_chain.h"
#include "engine/engine_calls.h"
#include "engine/engine_options.h"
#include "engine/player_state.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

namespace zuvan {

namespace {

// The answer is copied after the write and from the live settings, not from a record the caller
// holds.
Answer saved_settings(PlayerState& player) {
  if (Status saved = write_settings_file(player.data_dir, player.settings); !saved) {
    return std::move(saved).take_error();
  }
  return settings_to_json(player.settings.copy());
}

}  // namespace

Answer save_settings(CommandCall& call) {
  ZUVAN_TAKE(player, call.player());
  ZUVAN_TAKE(args, call.args());
  Settings record = std::move(args.get<Settings>(0));

  Settings old;
  player->settings.with([&](Settings& live) {
    // Members with commands of their own are never undone by a panel's older copy.
    record.sub_style = live.sub_style;
    record.mini_rect = live.mini_rect;
    record.night_mode = live.night_mode;
    record.audio_device = live.audio_device;
    sanitize_settings(record);
    // The previous values are kept so that only the engine properties whose setting actually
    // changed are sent below.
    old = std::exchange(live, record);
  });
  if (record.remember_position != old.remember_position) {
    engine_set_property(*player, "resume-playback", record.remember_position ? "yes" : "no");
  }
  if (record.hardware_decoding != old.hardware_decoding) {
    engine_set_property(*player, "hwdec", record.hardware_decoding ? "auto-safe" : "no");
  }
  if (Status saved = write_settings_file(player->data_dir, player->settings); !saved) {
    return std::move(saved).take_error();
  }
  // Answers the record as applied, after sanitizing, rather than reading the live settings again.
  return settings_to_json(record);
}

Answer set_night_mode(CommandCall& call) {
  ZUVAN_TAKE(player, call.player());
  ZUVAN_TAKE(args, call.args());
  const bool on = args.get<bool>(0);
  ZUVAN_TAKE(engine, engine_ready(*player));
  {
    // The filter-chain lock is held until night_mode is stored, so the chain sent to the engine
    // and the stored setting change together.
    std::lock_guard chain(player->af_chain);
    if (Status sent = send_filter_chain(*player, *engine, on); !sent) {
      return std::move(sent).take_error();
    }
    player->settings.with([&](Settings& s) { s.night_mode = on; });
  }
  return saved_settings(*player);
}

Answer set_sub_style(CommandCall& call) {
  ZUVAN_TAKE(player, call.player());
  ZUVAN_TAKE(args, call.args());
  SubStyle& style = args.get<SubStyle>(0);
  sanitize_sub_style(style);
  ZUVAN_TAKE(engine, engine_ready(*player));
  for (const auto& [name, option] :
       adapt_engine_options(sub_style_options(style), engine->api_minor())) {
    // A rejected option is only logged and skipped; the style is still stored and saved.
    if (Status set = engine_command(*engine, {"set", name, option}); !set) {
      log_stderr(name + ": " + set.error());
    }
  }
  player->settings.with([&](Settings& s) { s.sub_style = style; });
  return saved_settings(*player);
}

}  // namespace zuvan
