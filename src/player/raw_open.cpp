#include "player/raw_open.h"

#include <utility>

#include "core/join_handle.h"
#include "core/json_writer.h"
#include "core/text.h"
#include "engine/events.h"
#include "engine/player_state.h"
#include "engine/property_cache.h"
#include "engine/property_names.h"
#include "engine/raw_times.h"
#include "player/launcher_progress.h"
#include "player/player_commands.h"
#include "raw/frame_rate_probe.h"
#include "raw/raw_info.h"
#include "raw/raw_seek.h"
#include "shell/app_handle.h"

namespace zuvan {

namespace {

// "player://raw" with the summary of the stream in the slot, or null; called with the slot's
// lock held, so that what the page is told last is what the slot holds.
void emit_raw_locked(PlayerState& state, const std::optional<RawStream>& raw) {
  const std::shared_ptr<AppHandle> app = state.app.get();
  if (!app) return;
  if (!raw) {
    app->emit(events::kRaw, "null");
    return;
  }
  json::Writer out;
  write_raw_info(out, raw_info(*raw));
  app->emit(events::kRaw, out.take());
}

// The open that started an index build is still the current one, and its stream is the one
// in the slot. Called with the slot's lock held.
bool still_open(const PlayerState& state, const std::optional<RawStream>& raw,
                const std::shared_ptr<RawIndex>& index, std::uint64_t generation) {
  return state.load_generation.load() == generation && raw && raw->index == index;
}

// Starts the "raw-index" thread that fills `index`. A thread that cannot start leaves the index
// empty; the file still plays.
void start_index_build(const std::shared_ptr<PlayerState>& state, const std::string& path,
                       RawKind kind, std::shared_ptr<RawIndex> index, std::uint64_t generation) {
  // A thread that cannot start leaves the index empty; the file still plays.
  const Status started = state->threads.start(
      "raw-index",
      [state, path, kind, index = std::move(index), generation](std::stop_token) mutable {
        raw_index_thread(state, std::move(path), kind, std::move(index), generation);
      });
  if (!started) log_stderr("raw index: " + started.error());
}

}  // namespace

std::string prepare_raw_stream(const std::shared_ptr<PlayerState>& state, const std::string& path,
                               std::uint64_t generation) {
  const std::optional<RawKind> kind = raw_stream_kind(path);
  if (!kind) {
    state->raw.with([&](std::optional<RawStream>& raw) {
      raw.reset();
      emit_raw_locked(*state, raw);
    });
    return {};
  }

  const FrameRate fps = probe_raw_frame_rate(path, *kind).value_or(kDefaultRawRate);
  auto index = std::make_shared<RawIndex>();
  index->data.fps = fps;
  state->raw.with([&](std::optional<RawStream>& raw) {
    raw = RawStream{path, {}, std::nullopt, index, fps, 0, 0, nullptr, {}, false};
    emit_raw_locked(*state, raw);
  });

  // Started after the page was told of the open, so that the final summary always comes
  // after the first.
  start_index_build(state, path, *kind, std::move(index), generation);
  return raw_load_options(fps, KeyPoint{});
}

bool index_changed_raw_stream_again(const std::shared_ptr<PlayerState>& state, bool grown_too) {
  const std::uint64_t generation = state->load_generation.load();
  std::optional<std::pair<std::string, RawKind>> build;
  std::shared_ptr<RawIndex> index;
  bool changed = false;
  // props, then raw: the lock order of the player state (see finish_raw_index).
  state->props.with([&](PropertyCache& props) {
    state->raw.with([&](std::optional<RawStream>& raw) {
      if (!raw || !raw->index) return;
      const RawFileChange change = raw_file_change(*raw->index, raw->path);
      const std::optional<RawKind> kind = raw_stream_kind(raw->path);
      if (change == RawFileChange::None || !kind) return;
      if (change == RawFileChange::Grown && !grown_too) return;
      index = std::make_shared<RawIndex>();
      index->data.fps = raw->fps;
      raw->grown_from = change == RawFileChange::Grown ? raw->index : nullptr;
      raw->index = index;
      raw->waiting_seek.clear();
      raw->indexed_again = true;
      changed = change == RawFileChange::Other;
      // The length is unknown again until the new index is complete.
      props.set(property::kDuration, json::Value());
      if (const std::shared_ptr<AppHandle> app = state->app.get()) {
        emit_prop(*app, property::kDuration, json::Value());
      }
      emit_raw_locked(*state, raw);
      build.emplace(raw->path, *kind);
    });
  });
  if (build) start_index_build(state, build->first, build->second, std::move(index), generation);
  return changed;
}

std::vector<std::string> loadfile_command(const std::string& path, const std::string& options,
                                          unsigned api_minor) {
  std::vector<std::string> command = {"loadfile", path, "replace"};
  if (options.empty()) return command;
  if (api_minor >= 3) command.emplace_back("-1");
  command.push_back(options);
  return command;
}

std::optional<std::vector<std::string>> finish_raw_index(PlayerState& state,
                                                         const std::shared_ptr<RawIndex>& index,
                                                         std::uint64_t generation,
                                                         const Result<RawIndexEnd>& end) {
  if (end.ok() && *end == RawIndexEnd::Superseded) return std::nullopt;
  bool told = false;
  bool nothing_left = false;
  std::string path;
  std::vector<std::string> waiting_seek;
  // props, then raw: the lock order of the player state. The event loop stores and sends the
  // engine's "duration" under the props lock too, so neither overtakes the other.
  state.props.with([&](PropertyCache& props) {
    state.raw.with([&](std::optional<RawStream>& raw) {
      if (!still_open(state, raw, index, generation)) return;
      path = raw->path;
      waiting_seek = std::exchange(raw->waiting_seek, {});
      if (!end.ok()) {
        log_stderr("raw index: " + end.error());
        waiting_seek.clear();
        return;
      }
      raw->grown_from.reset();  // the new index serves the seeks from now on
      const json::Value duration = raw_index_duration(*index);
      props.set(property::kDuration, duration);
      const std::shared_ptr<AppHandle> app = state.app.get();
      if (app) emit_prop(*app, property::kDuration, duration);
      nothing_left = raw_stream_emptied(*raw);
      if (nothing_left) waiting_seek.clear();
      // The position never stays past the end of the stream as it is now; a seek that waited
      // for the index moves it from where it was asked (a relative one from the old position).
      const auto position = props.time_pos();
      if (waiting_seek.empty() && duration.is_number() && position &&
          *position > duration.number_as_double()) {
        props.set(property::kTimePos, duration);
        if (app) emit_prop(*app, property::kTimePos, duration);
      }
      emit_raw_locked(state, raw);
      told = true;
    });
  });
  if (told) update_launcher_progress(state, false);
  if (nothing_left) {
    if (const std::shared_ptr<AppHandle> app = state.app.get()) {
      emit_error(*app, PlaybackError{path, std::string(kRawStreamEmptied), ""});
    }
  }
  if (waiting_seek.empty()) return std::nullopt;
  return waiting_seek;
}

void raw_index_thread(const std::shared_ptr<PlayerState>& state, std::string path, RawKind kind,
                      std::shared_ptr<RawIndex> index, std::uint64_t generation) {
  // A newer open, a build started again for a file that changed, or the player's stop ends this
  // one.
  const auto current = [&] {
    if (state->threads.stop_requested()) return false;
    return state->raw.with([&](const std::optional<RawStream>& raw) {
      return still_open(*state, raw, index, generation);
    });
  };
  const Result<RawIndexEnd> end = build_raw_index(path, kind, *index, current);
  // The seek that waited for the new index lands now, at the key point of its target within
  // the stream as it is (a target past its new end counts as the end).
  if (const auto seek = finish_raw_index(*state, index, generation, end)) {
    if (Status s = run_player_command(state, *seek); !s) log_stderr("raw seek: " + s.error());
  }
}

}  // namespace zuvan
