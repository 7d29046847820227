#include "player/player_commands.h"

#include <chrono>
#include <cstdint>
#include <limits>
#include <mutex>

#include "core/json_reader.h"
#include "core/numbers.h"
#include "core/text.h"
#include "engine/engine_calls.h"
#include "engine/player_state.h"
#include "engine/property_cache.h"
#include "engine/property_names.h"
#include "player/command_allow_list.h"
#include "player/notice.h"
#include "player/open_file.h"
#include "player/preview_skips.h"
#include "player/raw_open.h"
#include "player/video_filters.h"
#include "raw/raw_seek.h"

namespace zuvan {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kNoBackStepInRaw =
    "Stepping back a frame isn't possible in raw video streams.";

std::string_view seek_mode(const std::vector<std::string>& args) {
  return args.size() > 2 ? std::string_view(args[2]) : std::string_view("relative");
}

// A number member of a JSON object, or `fallback` when it is missing or no number.
double number_member(const json::Value& object, const char* key, double fallback) {
  const json::Value* member = object.find(key);
  return member != nullptr && member->is_number() ? member->number_as_double() : fallback;
}

// Whether the demuxer's cache already holds `target`: some element of "seekable-ranges" has
// start <= target <= end. A range without a numeric start or end holds nothing; a cache
// state that is no JSON or has no such array holds nothing either.
bool cached_by_demuxer(const std::string& cache_state, double target) {
  const auto parsed = json::parse(cache_state);
  if (!parsed) return false;
  const json::Value* ranges = parsed->find("seekable-ranges");
  if (ranges == nullptr || ranges->kind() != json::Kind::Array) return false;
  for (const auto& range : ranges->items()) {
    const double start = number_member(range, "start", std::numeric_limits<double>::max());
    const double end = number_member(range, "end", std::numeric_limits<double>::lowest());
    if (start <= target && target <= end) return true;
  }
  return false;
}

// In a transport stream an exact seek to a point outside the demuxer's cached ranges has the
// demuxer start 10 s before the target, so that the frames leading up to it are decoded;
// every other seek uses 0. The engine is told only when the value changes, and the lock is
// held across that set, so concurrent seeks send it once.
void choose_demuxer_offset(PlayerState& state, const EngineApi& api,
                           const std::vector<std::string>& args, double target) {
  const bool exact = args[0] == "frame-back-step" || contains_text(seek_mode(args), "exact");
  bool far = false;
  if (exact) {
    const auto cache_state = engine_get_property_string(api, "demuxer-cache-state");
    far = !cache_state || !cached_by_demuxer(*cache_state, target);
  }
  const std::string value = far ? "10" : "0";
  state.hr_seek_offset.with([&](std::string& stored) {
    if (stored == value) return;
    const Status set = engine_command(api, {"set", "hr-seek-demuxer-offset", value});
    if (set) {
      stored = value;
    } else {
      log_stderr("hr-seek-demuxer-offset: " + set.error());
    }
  });
}

// Whether the engine is paused, as it stands after the commands sent before (a pause just
// asked for has not reached the cached properties yet); the cached state when it can't say.
bool engine_paused(PlayerState& state) {
  if (const auto api = engine_ready(state)) {
    if (const auto pause = engine_get_property_string(**api, property::kPause)) {
      return *pause == "yes";
    }
  }
  return state.props.with([](const PropertyCache& props) { return props.paused(); });
}

// An exact seek to `target` seconds.
std::vector<std::string> exact_seek(double target) {
  return {"seek", numbers::fixed_decimals(target, 3), "absolute+exact"};
}

Status engine_seek(const std::shared_ptr<PlayerState>& state, std::vector<std::string> args,
                   SeekSleep watchdog_sleep) {
  const TimeAndDuration now = cached_time_and_duration(*state);
  const bool playing = !engine_paused(*state);
  // Read and written under one lock: a seek still in flight is the base of the next relative
  // one, so quick repeated seeks add up instead of counting from a stale position.
  double target = state->seek_target.with([&](std::optional<double>& in_flight) {
    const double base = in_flight.value_or(now.time_pos);
    in_flight = compute_seek_target(args, base, now.duration);
    return *in_flight;
  });
  // While the editor's preview plays, a seek into a removed part lands at the part's end at
  // once, not on the part's pictures before the jump past it.
  if (const auto end =
          args[0] == "seek" && playing ? preview_part_end(*state, target) : std::nullopt) {
    target = *end;
    args = exact_seek(target);
    state->seek_target.set(target);
  }

  if (state->ts_like) {
    if (const auto api = engine_ready(*state)) choose_demuxer_offset(*state, **api, args, target);
  }

  state->seek_started.set(Clock::now());
  // The generation is published before the command goes out: the event loop clears
  // restart_generation at the restart, and a restart that came before the store would be
  // overwritten, leaving the watchdog to repair a seek that had already settled.
  const std::uint64_t generation = state->seek_generation.fetch_add(1) + 1;
  state->restart_generation.store(generation);
  const Status sent = engine_command_async(*state, args);
  if (!sent) {
    // No watchdog: the engine did not take the seek. An earlier seek's watchdog ends at its
    // next check, which is of no loss with an engine that refuses commands.
    state->seek_started.set(std::nullopt);
    return sent;
  }
  return start_seek_watchdog(state, generation, target, std::move(watchdog_sleep));
}

// One frame back: sent at once unless a back step or a seek is still on its way (its restart
// has not come), else it waits for the restarts (send_waiting_back_step).
Status frame_back_step(const std::shared_ptr<PlayerState>& state,
                       const std::vector<std::string>& args, SeekSleep watchdog_sleep) {
  const bool queued = state->back_steps.with([&](BackSteps& steps) {
    if (steps.running || steps.waiting > 0 || state->restart_generation.load() != 0) {
      ++steps.waiting;
      return true;
    }
    steps.running = true;
    return false;
  });
  if (queued) return {};
  Status sent = engine_seek(state, args, std::move(watchdog_sleep));
  if (!sent) state->back_steps.set({});
  return sent;
}

struct Reopen {
  std::string path;
  std::string load_options;          // the engine's per-file options that start at the key point
  double subtitle_shift_change = 0;  // added to the engine's subtitle delay
};

// A seek in a raw stream reopens the file at a key point (raw/raw_seek.h); one that finds no
// usable key point does nothing. A file that changed since it was indexed is indexed again
// first, and its old key points are used only when it grew; when it changed otherwise, a seek
// that the key points found so far can't serve waits for the new index (raw_open.h).
Status raw_seek(const std::shared_ptr<PlayerState>& shared, const std::vector<std::string>& args) {
  PlayerState& state = *shared;
  if (args[0] == "frame-back-step") {
    emit_notice(state, kNoBackStepInRaw);
    return {};
  }
  const bool changed = index_changed_raw_stream_again(shared);
  const std::string_view mode = seek_mode(args);
  const TimeAndDuration now = cached_time_and_duration(state);
  // Until the open's first picture the cached position may still be the file left's; a raw
  // stream starts at 0.
  const double position = state.awaiting_first_frame ? 0.0 : now.time_pos;
  const std::optional<double> in_flight = state.seek_target.copy();
  const double base = in_flight.value_or(position);
  const double target = compute_seek_target(args, base, now.duration);
  const bool absolute = mode.starts_with("absolute");
  const bool keyframe_jump = contains_text(mode, "keyframes") && absolute;

  const auto api = engine_ready(state);
  if (!api) return error(api.error());
  // No open comes between the choice of the stream and its reopen, which would otherwise
  // replace the newer file.
  std::lock_guard one_open(state.open_lock);
  bool emptied = false;
  const auto reopen = state.raw.with([&](std::optional<RawStream>& raw) -> std::optional<Reopen> {
    if (!raw) return std::nullopt;
    const auto reopened_now = Clock::now();
    const auto plan = plan_raw_reopen(*raw, base, target, absolute, keyframe_jump, reopened_now);
    if (!plan) {
      // Nothing is left to seek to: the seek is refused in words, not dropped.
      emptied = raw_stream_emptied(*raw);
      if (changed || !raw->waiting_seek.empty()) raw->waiting_seek = args;
      return std::nullopt;
    }
    raw->waiting_seek.clear();
    // The reopen still on its way already starts there (a click's press and its release ask
    // for the same point): it is not made again.
    if (absolute && in_flight && !changed && plan->point.frame == raw->start_frame) {
      return std::nullopt;
    }
    state.seek_target.set(plan->time);
    raw->start_frame = plan->point.frame;
    raw->reloaded_at = reopened_now;
    // The engine's clock starts again at the key point; the subtitles added to the stream
    // keep their times, so they are shown that much earlier.
    const double shift = raw_start_offset(*raw);
    const double change = raw->subtitle_shift - shift;
    raw->subtitle_shift = shift;
    return Reopen{raw->path, raw_load_options(raw->fps, plan->point), change};
  });
  if (emptied) return error(std::string(kRawStreamEmptied));
  if (!reopen) return {};
  if (reopen->subtitle_shift_change != 0) {
    const std::vector<std::string> shift = {"add", property::kSubDelay,
                                            numbers::plain_decimal(reopen->subtitle_shift_change)};
    if (Status s = engine_command(**api, shift); !s) log_stderr("sub-delay: " + s.error());
  }

  state.raw_reloading = true;
  state.seek_started.set(Clock::now());
  const Status sent = send_load_request(
      state, loadfile_command(reopen->path, reopen->load_options, (*api)->api_minor()));
  if (!sent) {
    state.raw_reloading = false;
    state.seek_started.set(std::nullopt);
  }
  return sent;
}

// "set sub-delay": the page's delay; for a raw stream the engine's is that less the shift that
// keeps its subtitles in time. Under the open lock, so that no reopen changes the shift on the
// way.
Status set_sub_delay(PlayerState& state, const std::vector<std::string>& args) {
  std::lock_guard one_open(state.open_lock);
  const double shift = state.raw.with(
      [](const std::optional<RawStream>& raw) { return raw ? raw->subtitle_shift : 0.0; });
  if (shift == 0) return engine_command_async(state, args);
  const double delay = numbers::parse_double(args[2]).value_or(0);
  return engine_command_async(state,
                              {"set", property::kSubDelay, numbers::plain_decimal(delay - shift)});
}

// "set deinterlace": the mode becomes part of the video filter chain, which is sent at once.
Status set_deinterlace(PlayerState& state, const std::string& mode) {
  const auto api = engine_ready(state);
  if (!api) return error(api.error());
  return update_video_filters(state, **api, mode);
}

}  // namespace

Status run_player_command(const std::shared_ptr<PlayerState>& state,
                          const std::vector<std::string>& args, SeekSleep watchdog_sleep) {
  if (Status allowed = check_allowed_command(args); !allowed) return allowed;
  if (args[0] == "set" && args[1] == "deinterlace") return set_deinterlace(*state, args[2]);
  if (args[0] == "set" && args[1] == property::kSubDelay) return set_sub_delay(*state, args);
  // Any change of the pause ends a wait to start playback after a seek.
  if (args.size() >= 2 && args[1] == property::kPause) state->play_after_seek = false;
  if (args.size() == 3 && args[0] == "set" && args[1] == property::kPause && args[2] == "no") {
    // Playback that starts inside a part the editor's preview removes starts at its end, once
    // the seek there has landed: an engine that played at once would put up the part's next
    // picture before it took the seek.
    const bool paused = engine_paused(*state);
    const double at = state->seek_target.copy().value_or(cached_time_and_duration(*state).time_pos);
    if (const auto end = paused ? preview_part_end(*state, at) : std::nullopt) {
      state->play_after_seek = true;
      if (Status s = engine_seek(state, exact_seek(*end), watchdog_sleep); !s) {
        state->play_after_seek = false;
        return s;
      }
      return Status::success();
    }
    return engine_command_async(*state, args);
  }
  if (args[0] != "seek" && args[0] != "frame-back-step") return engine_command_async(*state, args);
  const bool raw_open =
      state->raw.with([](const std::optional<RawStream>& raw) { return raw.has_value(); });
  if (raw_open) return raw_seek(state, args);
  if (args[0] == "frame-back-step") return frame_back_step(state, args, std::move(watchdog_sleep));
  // A seek leaves the back steps still waiting undone: they would go on from where it lands.
  state->back_steps.with([](BackSteps& steps) { steps.waiting = 0; });
  return engine_seek(state, args, std::move(watchdog_sleep));
}

void send_waiting_back_step(const std::shared_ptr<PlayerState>& state) {
  const bool next = state->back_steps.with([&](BackSteps& steps) {
    // A seek sent since the restart is still on its way: its own restart decides.
    if (state->restart_generation.load() != 0) return false;
    if (steps.waiting == 0) {
      steps.running = false;
      return false;
    }
    --steps.waiting;
    steps.running = true;
    return true;
  });
  if (!next) return;
  if (Status sent = engine_seek(state, {"frame-back-step"}, {}); !sent) {
    state->back_steps.set({});
    log_stderr("frame-back-step: " + sent.error());
  }
}

void play_after_landing(const std::shared_ptr<PlayerState>& state) {
  // A newer seek still on its way: its own restart starts playback.
  if (state->restart_generation.load() != 0 || !state->play_after_seek.exchange(false)) return;
  if (Status sent = engine_command_async(*state, {"set", property::kPause, "no"}); !sent) {
    log_stderr("pause: " + sent.error());
  }
}

TimeAndDuration cached_time_and_duration(const PlayerState& state) {
  return state.props.with([](const PropertyCache& props) {
    return TimeAndDuration{props.time_pos().value_or(0), props.duration()};
  });
}

double compute_seek_target(const std::vector<std::string>& args, double base,
                           std::optional<double> duration) {
  const std::string_view mode = seek_mode(args);
  const double t = args.size() > 1 ? numbers::parse_double(args[1]).value_or(0) : 0;
  double target = 0;
  if (!args.empty() && args[0] == "frame-back-step") {
    target = base - 0.1;
  } else if (mode.starts_with("absolute-percent")) {
    target = duration.value_or(0) * t / 100;
  } else if (mode.starts_with("absolute")) {
    target = t;
  } else {
    target = base + t;
  }
  if (!(target > 0)) target = 0;  // also a result that is not a number
  if (duration && target > *duration) target = *duration;
  return target;
}

bool contains_text(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

}  // namespace zuvan
