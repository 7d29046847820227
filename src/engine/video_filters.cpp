/*
 * Builds the engine's "vf" text from its brightness and contrast and a deinterlacing mode, and
 * reads the mode back from the engine's filter list. Every change goes through send_chain, which
 * sends a chain only when it differs from the one last sent and records it only after the engine
 * takes it. The shared VideoFilters record (last chain sent, wanted mode, whether an interlaced
 * frame was seen) is held under its lock for each whole update. A file starts with
 * start_video_filters_for_file; then check_interlaced_frame or note_interlaced_frame switches
 * "auto" on.
 */
#include "engine/video_filters.h"

#include <array>
#include <utility>
#include <vector>

#include "core/numbers.h"
#include "engine/engine_calls.h"
#include "engine/engine_options.h"
#include "engine/player_state.h"
#include "engine/property_names.h"

namespace zuvan {

namespace {

// The chain's entry and deinterlace_in_force's lookup both rely on this label, so the deinterlacer
// is told apart from other filters by label, not by position.
constexpr std::string_view kDeinterlaceLabel = "zuvan-deint";

// The deinterlacer's FFmpeg graph for each mode that deinterlaces. One frame out per field,
// as the engine's own deinterlacer gives; "deint=interlaced" hands progressive frames on
// untouched.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kDeinterlacers = {{
    {"auto", "bwdif=mode=send_field:deint=interlaced"},
    {"yes", "bwdif=mode=send_field:deint=all"},
}};

// Linear search of a node map; null for a node that is not a map, a null list or a missing key.
const mpv_node* member(const mpv_node& map, std::string_view key) {
  if (map.format != MPV_FORMAT_NODE_MAP || map.u.list == nullptr) return nullptr;
  for (int i = 0; i < map.u.list->num; ++i) {
    if (key == map.u.list->keys[i]) return &map.u.list->values[i];
  }
  return nullptr;
}

// Empty for null, non-string or null-string nodes, so a missing label or graph matches no known
// value.
std::string_view text(const mpv_node* node) {
  return node != nullptr && node->format == MPV_FORMAT_STRING && node->u.string != nullptr
             ? std::string_view(node->u.string)
             : std::string_view();
}

// Sends the chain for `wanted` when it differs from the one last sent.
Status send_chain(VideoFilters& wanted, const EngineApi& engine, const std::string& mode) {
  // A level the engine does not give counts as 0, which is the neutral value.
  const auto level = [&](std::string_view name) {
    return engine_get_property_number(engine, name).value_or(0);
  };
  const std::string chain = video_filter_chain(level(property::kBrightness),
                                               level(property::kContrast), mode, wanted.interlaced);
  // wanted.sent changes only after a successful send, so a failed chain is tried again on the next
  // call.
  if (chain == wanted.sent) return {};
  if (Status sent = engine_command(engine, {"set", property::kVf, chain}); !sent) return sent;
  wanted.sent = chain;
  return {};
}

}  // namespace

std::string video_filter_chain(double brightness, double contrast, std::string_view deinterlace,
                               bool interlaced) {
  std::vector<std::string> filters;
  // For example, brightness 20 and contrast -50 give eq brightness 20/100 = 0.2 and contrast 1 +
  // (-50)/100 = 0.5.
  if (brightness != 0 || contrast != 0) {
    // "eq" adds brightness in -1..1 and multiplies by contrast around the middle grey.
    filters.push_back("@zuvan-eq:lavfi=[eq=brightness=" + numbers::plain_decimal(brightness / 100) +
                      ":contrast=" + numbers::plain_decimal(1 + contrast / 100) + "]");
  }
  // The modes in the table differ, so at most one deinterlacer is added; "no" or an unknown mode
  // matches none.
  for (const auto& [mode, graph] : kDeinterlacers) {
    if (mode != deinterlace) continue;
    // "!" puts the filter in the chain disabled: the engine passes it by.
    const bool disabled = mode == "auto" && !interlaced;
    filters.push_back("@" + std::string(kDeinterlaceLabel) + ":" + (disabled ? "!" : "") +
                      "lavfi=[" + std::string(graph) + "]");
  }
  return join_filters(filters);
}

Status update_video_filters(PlayerState& state, const EngineApi& engine,
                            std::optional<std::string_view> deinterlace) {
  // The lock is held across reading the mode, sending and storing, so concurrent updates cannot
  // interleave.
  const auto wanted = state.video_filters.lock();
  // Without an argument the mode already wanted is sent again, as for a change of brightness or
  // contrast.
  std::string mode = deinterlace ? std::string(*deinterlace) : wanted->deinterlace;
  if (Status sent = send_chain(*wanted, engine, mode); !sent) return sent;
  wanted->deinterlace = std::move(mode);
  return {};
}

Status start_video_filters_for_file(PlayerState& state, const EngineApi& engine) {
  const auto wanted = state.video_filters.lock();
  // Cleared before the send, so the new file's chain has "auto" disabled.
  wanted->interlaced = false;
  if (Status sent = send_chain(*wanted, engine, "auto"); !sent) return sent;
  wanted->deinterlace = "auto";
  return {};
}

Status forget_interlaced_frames(PlayerState& state, const EngineApi& engine) {
  const auto wanted = state.video_filters.lock();
  // Nothing to forget: no send.
  if (!wanted->interlaced) return {};
  wanted->interlaced = false;
  return send_chain(*wanted, engine, wanted->deinterlace);
}

Status note_interlaced_frame(PlayerState& state, const EngineApi& engine) {
  const auto wanted = state.video_filters.lock();
  // Already noted: repeated flags send nothing.
  if (wanted->interlaced) return {};
  wanted->interlaced = true;
  return send_chain(*wanted, engine, wanted->deinterlace);
}

Status check_interlaced_frame(PlayerState& state, const EngineApi& engine) {
  // Only a short read under the lock; the engine is asked without it, and note_interlaced_frame
  // checks again under its own lock.
  const bool waiting = state.video_filters.with(
      [](const VideoFilters& f) { return f.deinterlace == "auto" && !f.interlaced; });
  if (!waiting) return {};
  // Any answer other than "yes" leaves the state as it is.
  if (engine_get_property_string(engine, property::kVideoFrameInterlaced) != "yes") return {};
  return note_interlaced_frame(state, engine);
}

Status observe_interlaced_frames(const EngineApi& engine) {
  return engine_observe(engine, kInterlacedReplyId, property::kVideoFrameInterlaced,
                        MPV_FORMAT_FLAG);
}

json::Value deinterlace_in_force(const mpv_node* vf) {
  // Only a null node gives null; any other node gives a mode.
  if (vf == nullptr) return json::Value();
  if (vf->format == MPV_FORMAT_NODE_ARRAY && vf->u.list != nullptr) {
    for (int i = 0; i < vf->u.list->num; ++i) {
      const mpv_node& filter = vf->u.list->values[i];
      // The first labelled entry whose graph is known decides the mode.
      if (text(member(filter, "label")) != kDeinterlaceLabel) continue;
      const mpv_node* enabled = member(filter, "enabled");
      // An absent or non-flag "enabled" counts as enabled.
      const bool disabled =
          enabled != nullptr && enabled->format == MPV_FORMAT_FLAG && enabled->u.flag == 0;
      const mpv_node* params = member(filter, "params");
      // Missing params or graph give "", which matches no entry.
      const std::string_view graph = params != nullptr ? text(member(*params, "graph")) : "";
      for (const auto& [mode, known] : kDeinterlacers) {
        // "auto" waits disabled for the file's first interlaced frame; any other disabled
        // deinterlacer works on nothing.
        if (graph == known && (!disabled || mode == "auto")) {
          return json::Value::string(std::string(mode));
        }
      }
    }
  }
  // Also the answer for a vf that is not an array and for a disabled "yes".
  return json::Value::string("no");
}

}  // namespace zuvan
