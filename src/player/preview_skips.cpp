#include "player/preview_skips.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "core/numbers.h"
#include "core/text.h"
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

void set_preview_skips(PlayerState& state, std::string path,
                       std::vector<std::array<double, 2>> parts) {
  std::erase_if(parts, [](const auto& p) {
    return !std::isfinite(p[0]) || !std::isfinite(p[1]) || !(p[0] < p[1]);
  });
  std::ranges::sort(parts);
  std::vector<std::array<double, 2>> joined;
  for (const auto& p : parts) {
    if (!joined.empty() && p[0] <= joined.back()[1]) {
      joined.back()[1] = std::max(joined.back()[1], p[1]);
    } else {
      joined.push_back(p);
    }
  }
  state.preview_skips.with([&](PreviewSkips& skips) {
    skips.path = joined.empty() ? std::string() : std::move(path);
    skips.parts = std::move(joined);
    skips.last_position.reset();
  });
}

std::optional<double> preview_part_end(PlayerState& state, double position) {
  const auto [path, duration] = state.props.with(
      [](const PropertyCache& props) { return std::pair(props.path(), props.duration()); });
  return state.preview_skips.with([&](const PreviewSkips& skips) -> std::optional<double> {
    if (skips.parts.empty() || skips.path != path) return std::nullopt;
    return preview_skip_target(skips.parts, position, 0, duration);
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
  const auto target = state->preview_skips.with([&](PreviewSkips& skips) -> std::optional<double> {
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
    if (to) skips.last_position.reset();
    return to;
  });
  if (!target) return;
  const std::vector<std::string> seek = {"seek", numbers::fixed_decimals(*target, 3),
                                         "absolute+exact"};
  if (Status sent = run_player_command(state, seek); !sent) log_stderr("preview: " + sent.error());
}

}  // namespace zuvan
