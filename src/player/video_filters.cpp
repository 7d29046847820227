/*
 * Keeps the engine's filter chain in line with the wanted deinterlacing mode, the interlaced flag
 * and the engine's picture levels. Each entry point holds the VideoFilters lock, adjusts the
 * record and goes through send_chain, which sends only a changed chain.
 */
#include "player/video_filters.h"

#include <string>
#include <utility>

#include "engine/engine_calls.h"
#include "engine/player_state.h"
#include "engine/property_names.h"

namespace zuvan {

namespace {

// Sends the chain for `wanted` when it differs from the one last sent.
Status send_chain(VideoFilters& wanted, const EngineApi& engine, const std::string& mode) {
  // A level the engine cannot give counts as 0.
  const auto level = [&](std::string_view name) {
    return engine_get_property_number(engine, name).value_or(0);
  };
  const std::string chain = video_filter_chain(level(property::kBrightness),
                                               level(property::kContrast), mode, wanted.interlaced);
  // An unchanged chain sends no command, so repeated calls cost only the two property reads.
  if (chain == wanted.sent) return {};
  if (Status sent = engine_command(engine, {"set", property::kVf, chain}); !sent) return sent;
  // Remembered only after the engine accepted it, so a failed send is tried again on the next
  // call.
  wanted.sent = chain;
  return {};
}

}  // namespace

Status update_video_filters(PlayerState& state, const EngineApi& engine,
                            std::optional<std::string_view> deinterlace) {
  const auto wanted = state.video_filters.lock();
  // Without a new mode the stored one is rebuilt, which picks up changed levels.
  std::string mode = deinterlace ? std::string(*deinterlace) : wanted->deinterlace;
  if (Status sent = send_chain(*wanted, engine, mode); !sent) return sent;
  // Stored only after success, so on failure the old mode stays wanted.
  wanted->deinterlace = std::move(mode);
  return {};
}

Status start_video_filters_for_file(PlayerState& state, const EngineApi& engine) {
  const auto wanted = state.video_filters.lock();
  wanted->interlaced = false;
  if (Status sent = send_chain(*wanted, engine, "auto"); !sent) return sent;
  wanted->deinterlace = "auto";
  return {};
}

Status forget_interlaced_frames(PlayerState& state, const EngineApi& engine) {
  const auto wanted = state.video_filters.lock();
  // Nothing changes, so no property reads and no command.
  if (!wanted->interlaced) return {};
  wanted->interlaced = false;
  return send_chain(*wanted, engine, wanted->deinterlace);
}

Status note_interlaced_frame(PlayerState& state, const EngineApi& engine) {
  const auto wanted = state.video_filters.lock();
  if (wanted->interlaced) return {};
  wanted->interlaced = true;
  return send_chain(*wanted, engine, wanted->deinterlace);
}

Status check_interlaced_frame(PlayerState& state, const EngineApi& engine) {
  // The lock is released before the engine is asked; note_interlaced_frame checks the flag again
  // under its own lock.
  const bool waiting = state.video_filters.with(
      [](const VideoFilters& f) { return f.deinterlace == "auto" && !f.interlaced; });
  if (!waiting) return {};
  if (engine_get_property_string(engine, property::kVideoFrameInterlaced) != "yes") return {};
  return note_interlaced_frame(state, engine);
}

Status observe_interlaced_frames(const EngineApi& engine) {
  return observe_property(engine, *find_property(property::kVideoFrameInterlaced));
}

}  // namespace zuvan
