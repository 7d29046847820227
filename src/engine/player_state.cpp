/*
 * Builds the shared player record and stores the start-up handles. new_player_state makes either a
 * record holding the loaded engine or one with a null engine and the load error kept in
 * engine_error. store_startup_handles swaps the read-ahead join handle into previous_scan and
 * passes any earlier handle to the record's thread owner to join.
 */
#include "engine/player_state.h"

#include <utility>

#include "engine/player_hooks.h"

namespace zuvan {

PlayerState::PlayerState(std::shared_ptr<EngineApi> engine_in,
                         std::optional<std::string> engine_error_in,
                         std::vector<std::string> warnings_in, std::filesystem::path data_dir_in,
                         Settings settings_in)
    : engine(std::move(engine_in)),
      data_dir(std::move(data_dir_in)),
      engine_error(player_lock::kEngineError, std::move(engine_error_in)),
      warnings(player_lock::kWarnings, std::move(warnings_in)),
      settings(player_lock::kSettings, std::move(settings_in)),
      hooks(&no_player_hooks()) {}

std::shared_ptr<PlayerState> new_player_state(Result<std::shared_ptr<EngineApi>> engine,
                                              std::vector<std::string> warnings,
                                              std::filesystem::path data_dir, Settings settings) {
  if (engine.ok()) {
    return std::make_shared<PlayerState>(std::move(engine).value(), std::nullopt,
                                         std::move(warnings), std::move(data_dir),
                                         std::move(settings));
  }
  // A failed load leaves the engine pointer null and keeps the error's text instead.
  return std::make_shared<PlayerState>(nullptr, engine.error(), std::move(warnings),
                                       std::move(data_dir), std::move(settings));
}

void store_startup_handles(PlayerState& state, StartupAudioStatus status,
                           std::optional<JoinHandle<ReadAheadResult>> read_ahead) {
  state.audio_status.set(std::move(status));
  std::optional<JoinHandle<ReadAheadResult>> earlier;
  // Only the swap runs under the previous_scan lock. The earlier handle is moved out, so no lock
  // is held while it is joined.
  state.previous_scan.with([&](std::optional<JoinHandle<ReadAheadResult>>& slot) {
    earlier = std::exchange(slot, std::move(read_ahead));
  });
  if (!earlier) return;
  // A thread held before is joined by a thread of the state's own, so that this store does not
  // wait for it (without one, it is joined here).
  (void)state.threads.start("read-ahead-end", [held = std::move(*earlier)](
                                                  std::stop_token) mutable { (void)held.join(); });
}

}  // namespace zuvan
