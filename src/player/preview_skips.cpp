#include "player/preview_skips.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "core/json_writer.h"
#include "core/numbers.h"
#include "core/text.h"
#include "engine/audio_filter_chain.h"
#include "engine/engine_calls.h"
#include "engine/player_state.h"
#include "engine/property_cache.h"
#include "engine/property_names.h"
#include "player/player_commands.h"

namespace zuvan {

namespace {

// A step seen between two positions longer than this is a jump, not the engine's pace.
constexpr double kLongestStep = 0.25;

std::optional<double> positive_number(const json::Value& value) {
  if (!value.is_number()) return std::nullopt;
  const double number = value.number_as_double();
  return std::isfinite(number) && number > 0 ? std::optional(number) : std::nullopt;
}

// The ranges with finite ends and from < to, in order, overlapping ones joined.
std::vector<std::array<double, 2>> joined_ranges(std::vector<std::array<double, 2>> ranges) {
  std::erase_if(ranges, [](const auto& r) {
    return !std::isfinite(r[0]) || !std::isfinite(r[1]) || !(r[0] < r[1]);
  });
  std::ranges::sort(ranges);
  std::vector<std::array<double, 2>> joined;
  for (const auto& r : ranges) {
    if (!joined.empty() && r[0] <= joined.back()[1]) {
      joined.back()[1] = std::max(joined.back()[1], r[1]);
    } else {
      joined.push_back(r);
    }
  }
  return joined;
}

// Whether `position` lies in one of the ranges [from, to) (ascending and apart).
bool in_ranges(std::span<const std::array<double, 2>> ranges, double position) {
  const auto range = std::partition_point(ranges.begin(), ranges.end(),
                                          [&](const auto& r) { return !(position < r[1]); });
  return range != ranges.end() && (*range)[0] <= position;
}

}  // namespace

std::optional<double> preview_skip_target(std::span<const std::array<double, 2>> parts,
                                          double position, double ahead,
                                          std::optional<double> duration) {
  // The parts are in order and apart, so their ends ascend too: the first whose end is still
  // ahead is the only candidate.
  const auto part = std::partition_point(
      parts.begin(), parts.end(), [&](const auto& p) { return !(position < p[1] - kSkipTail); });
  if (part == parts.end() || (*part)[0] - kSkipLead > position + ahead) return std::nullopt;
  return duration ? std::min((*part)[1], *duration) : (*part)[1];
}

bool preview_part_within(std::span<const std::array<double, 2>> parts, double position,
                         double reach) {
  // The first part that ends after the reach's start is the only candidate.
  const auto part = std::partition_point(parts.begin(), parts.end(),
                                         [&](const auto& p) { return !(position - reach < p[1]); });
  return part != parts.end() && (*part)[0] <= position + reach;
}

void set_preview_skips(PlayerState& state, std::string path,
                       std::vector<std::array<double, 2>> parts,
                       std::vector<std::array<double, 2>> muted) {
  parts = joined_ranges(std::move(parts));
  muted = joined_ranges(std::move(muted));
  state.preview_skips.with([&](PreviewSkips& skips) {
    skips.path = parts.empty() && muted.empty() ? std::string() : std::move(path);
    skips.parts = std::move(parts);
    skips.muted = std::move(muted);
    skips.last_position.reset();
  });
  const auto position =
      state.props.with([](const PropertyCache& props) { return props.time_pos(); });
  if (position) follow_preview_mute(state, *position);
}

namespace {

// Silences the preview's sound or lets it through again, while the editor's preview is on.
Status set_preview_mute(PlayerState& state, const EngineApi& engine, bool muted) {
  std::lock_guard chain(state.af_chain);
  if (!state.edit_preview_on) return Status::success();
  if (engine.api_minor() == 0) {
    // This engine applies a running filter's command but reports a failure all the same,
    // so its answer cannot be trusted: the chain is sent again with the filter silenced or
    // not, which it answers truthfully.
    const bool old = state.edit_preview_muted.exchange(muted);
    if (old == muted) return Status::success();
    if (Status sent = send_filter_chain(state, engine, night_mode(state)); !sent) {
      state.edit_preview_muted = old;
      return sent;
    }
    return Status::success();
  }
  ZUVAN_CHECK(
      engine_command(engine, {"af-command", "zuvan-edit", "volume", muted ? "0" : "1", "volume"}));
  state.edit_preview_muted = muted;
  return Status::success();
}

}  // namespace

void follow_preview_mute(PlayerState& state, double position) {
  if (!state.edit_preview_on) return;
  const auto [path, track] = state.props.with([](const PropertyCache& props) {
    return std::pair(props.path(), json::to_json(props.get(property::kAid)));
  });
  const bool muted_now = state.edit_preview_muted;
  const auto send = state.preview_skips.with([&](PreviewSkips& skips) -> std::optional<bool> {
    if (!path || skips.path != *path) {
      // No stretches of this file: a silence that earlier stretches put on goes with them.
      if (!skips.muted_track) return std::nullopt;
      skips.muted_track.reset();
      return false;
    }
    const bool wanted = in_ranges(skips.muted, position);
    if (wanted == muted_now && (!wanted || skips.muted_track == track)) return std::nullopt;
    skips.muted_track = wanted ? std::optional(track) : std::nullopt;
    return wanted;
  });
  if (!send) return;
  const auto engine = engine_ready(state);
  if (!engine) return;
  if (Status sent = set_preview_mute(state, **engine, *send); !sent) {
    log_stderr("preview: " + sent.error());
  }
}

std::optional<double> preview_part_end(PlayerState& state, double position) {
  const auto [path, duration] = state.props.with(
      [](const PropertyCache& props) { return std::pair(props.path(), props.duration()); });
  return state.preview_skips.with([&](const PreviewSkips& skips) -> std::optional<double> {
    if (skips.parts.empty() || skips.path != path) return std::nullopt;
    return preview_skip_target(skips.parts, position, 0, duration);
  });
}

bool near_preview_part(PlayerState& state) {
  const auto [path, position] = state.props.with(
      [](const PropertyCache& props) { return std::pair(props.path(), props.time_pos()); });
  return state.preview_skips.with([&](const PreviewSkips& skips) {
    if (skips.parts.empty() || skips.path != path) return false;
    return !position || preview_part_within(skips.parts, *position, kPartNearReach);
  });
}

void skip_removed_part(const std::shared_ptr<PlayerState>& state, double position) {
  struct Reading {
    bool playing = false;
    std::optional<double> duration, fps;
    std::optional<std::string> path;
  };
  const Reading now = state->props.with([](const PropertyCache& props) {
    return Reading{!props.paused() && !props.eof_reached(), props.duration(),
                   positive_number(props.get(property::kContainerFps)), props.path()};
  });
  // Where to jump, or for a part that runs to the file's end the last kept picture before it,
  // where the preview ends: a jump to the end would show the file's last picture, the part's.
  struct Jump {
    double to = 0;
    bool ends = false;
  };
  const auto jump = state->preview_skips.with([&](PreviewSkips& skips) -> std::optional<Jump> {
    if (skips.parts.empty() || skips.path != now.path) return std::nullopt;
    const std::optional<double> last = std::exchange(skips.last_position, position);
    if (!now.playing) {
      skips.last_position.reset();
      return std::nullopt;
    }
    // The next picture comes a frame later, or as far as the last step went when the engine
    // left pictures out (a high speed) or this thread saw only every other one (a busy
    // machine).
    double step = now.fps ? 1 / *now.fps : kDefaultSkipStep;
    if (last && position > *last && position - *last < kLongestStep)
      step = std::max(step, position - *last);
    // The jump goes when the next picture or the one after it would belong to the part (and no
    // less than kSkipMargin ahead): the engine must take the seek before it hands the part's
    // first picture over, and a busy machine may run this thread a picture late.
    const double ahead = step + std::max(step, kSkipMargin);
    const auto to = preview_skip_target(skips.parts, position, ahead, now.duration);
    if (!to) return std::nullopt;
    skips.last_position.reset();
    const auto part =
        std::partition_point(skips.parts.begin(), skips.parts.end(),
                             [&](const auto& p) { return !(position < p[1] - kSkipTail); });
    if (!now.duration || (*part)[1] < *now.duration) return Jump{*to};
    // The first picture from a step before the part on is the last one before it.
    return Jump{std::max(position, (*part)[0] - step), true};
  });
  if (!jump) return;
  if (jump->ends) {
    if (Status sent = run_player_command(state, {"set", "pause", "yes"}); !sent) {
      log_stderr("preview: " + sent.error());
    }
  }
  const std::vector<std::string> seek = {"seek", numbers::fixed_decimals(jump->to, 3),
                                         "absolute+exact"};
  if (Status sent = run_player_command(state, seek); !sent) log_stderr("preview: " + sent.error());
}

}  // namespace zuvan
