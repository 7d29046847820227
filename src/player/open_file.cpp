#include "player/open_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/files.h"
#include "core/paths.h"
#include "core/text.h"
#include "engine/engine_calls.h"
#include "engine/engine_options.h"
#include "engine/events.h"
#include "engine/player_state.h"
#include "engine/property_cache.h"
#include "engine/property_names.h"
#include "player/neighbors.h"
#include "player/raw_open.h"
#include "player/resume_entries.h"
#include "player/shortcut.h"
#include "player/video_filters.h"
#include "shell/app_handle.h"

namespace zuvan {

bool is_ts_like(std::string_view path) {
  static constexpr std::array<std::string_view, 11> kTsLike = {
      "ts", "tp", "mts", "m2t", "trp", "mpg", "mpe", "m2v", "vob", "m2ts", "mpeg"};
  const auto ext = path_extension(path);
  if (!ext) return false;
  for (std::string_view e : kTsLike) {
    if (equals_ignore_ascii_case(*ext, e)) return true;
  }
  return false;
}

Status reject_folder(std::string_view path) {
  const std::string p(path);
  // A name holding a NUL names no file: the system would read it only up to the NUL.
  if (p.find('\0') != std::string::npos) return error("File not found: " + shown_text(p));
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return error("File not found: " + shown_text(p));
  if (S_ISREG(st.st_mode)) return {};
  if (S_ISDIR(st.st_mode)) return error("That's a folder. Please choose a video file inside it.");
  return error(not_regular_file_error(shown_text(p)));
}

namespace {

const char* kNoEarlier = "No earlier video in this folder.";
const char* kNoMore = "No more videos in this folder.";

void set_or_log(const EngineApi& api, std::string_view property, std::string_view value) {
  const Status s = engine_command(api, {"set", std::string(property), std::string(value)});
  if (!s) log_stderr(std::string(property) + ": " + s.error());
}

// Whether the subtitle track shown now is one of the files added to the file playing.
bool selected_subtitle_was_added(PlayerState& state, const EngineApi& api) {
  const auto file = engine_get_property_string(api, "current-tracks/sub/external-filename");
  if (!file) return false;
  return state.added_subtitles.with(
      [&](const std::vector<std::string>& added) { return std::ranges::count(added, *file) > 0; });
}

}  // namespace

ResumeAction resume_action(const PropertyCache& props, bool remember) {
  if (!props.path() || props.idle_active()) return ResumeAction::None;
  // No position known yet (the file is still loading): leave its saved entry alone.
  const auto t = props.time_pos();
  if (!t) return ResumeAction::None;
  const auto d = props.duration();
  const bool eof = props.eof_reached();
  const bool keep = remember && *t >= 5 && !eof && !(d && *t > *d - 10);
  return keep ? ResumeAction::Write : ResumeAction::Delete;
}

void save_watch_later(PlayerState& state) {
  auto api = engine_ready(state);
  if (!api) return;
  if (state.raw.with([](const std::optional<RawStream>& raw) { return raw.has_value(); })) return;
  const bool remember = state.settings.with([](const Settings& s) { return s.remember_position; });

  if (state.awaiting_first_frame) {
    // The open has not shown its first frame: the cached properties may still describe the
    // file before it, so they decide nothing. The entry the file had before the open stays:
    // the engine may already have taken it out of its store, so it is put back.
    put_back_resume_entries(state);
    return;
  }

  std::string path;
  // props, then settings: the lock order of the player state (remember was read before).
  const ResumeAction action = state.props.with([&](const PropertyCache& props) {
    const auto decided = resume_action(props, remember);
    if (decided != ResumeAction::None) path = *props.path();
    return decided;
  });
  if (action == ResumeAction::None) return;
  forget_resume_entry(state, path);
  if (action == ResumeAction::Delete) {
    // A deletion names the file, so that it can only ever remove that file's entry.
    if (Status s = engine_command(**api, {"delete-watch-later-config", path}); !s) {
      log_stderr("delete-watch-later-config: " + s.error());
    }
    return;
  }
  // A subtitle track that was added to the file is not there when the file is opened again:
  // its number would name another track or none, so the entry keeps no subtitle track and the
  // next open picks one as a first open does.
  const bool added_track = selected_subtitle_was_added(state, **api);
  std::lock_guard writing(state.resume_write);
  if (added_track) set_or_log(**api, "watch-later-options", kResumeOptionsWithoutSubtitle);
  if (Status s = engine_command(**api, {"write-watch-later-config"}); !s) {
    log_stderr("write-watch-later-config: " + s.error());
  }
  if (added_track) set_or_log(**api, "watch-later-options", kResumeOptions);
}

Status load_file(const std::shared_ptr<PlayerState>& state, std::string_view requested,
                 bool launch) {
  auto ready = engine_ready(*state);
  if (!ready) return std::move(ready).take_error();
  const EngineApi& api = **ready;

  std::string path = absolute_path(requested);
  if (path.find('\0') != std::string::npos) return reject_folder(path);
  const auto ext = path_extension(path);
  if (ext && equals_ignore_ascii_case(*ext, "lnk")) {
    auto target = resolve_shortcut(path);
    if (!target || target->empty()) return error("This shortcut couldn't be read.");
    path = absolute_path(*target);
  }
  if (Status s = reject_folder(path); !s) return s;

  // From the save of the file being left to the load request, one open at a time.
  std::unique_lock one_open(state->open_lock);
  save_watch_later(*state);
  state->added_subtitles.set({});
  const std::uint64_t generation = state->load_generation.fetch_add(1) + 1;
  const bool ts_like = is_ts_like(path);
  state->ts_like = ts_like;
  state->seek_target.set(std::nullopt);
  state->play_after_seek = false;
  state->back_steps.set({});
  state->raw_reloading = false;

  {
    std::lock_guard chain(state->af_chain);
    state->edit_preview_muted = false;
    if (state->edit_preview_on.exchange(false)) {
      const bool night = state->settings.with([](const Settings& s) { return s.night_mode; });
      const Status s = engine_command(api, {"set", "af", audio_filter_chain(night, false)});
      if (!s) log_stderr("af: " + s.error());
    }
  }

  // The subtitle delay goes back to 0 below, with no shift of a raw stream's subtitles left in
  // it.
  const bool shifted = state->raw.with([](std::optional<RawStream>& raw) {
    return raw && std::exchange(raw->subtitle_shift, 0.0) != 0;
  });
  const bool hardware = state->settings.with([](const Settings& s) { return s.hardware_decoding; });
  const std::string offset = ts_like ? "10" : "0";
  const std::vector<EngineOption> per_file = adapt_engine_options(
      {
          {property::kPause, "no"},
          {property::kSpeed, "1"},
          {property::kSubDelay, "0"},
          {property::kAudioDelay, "0"},
          {property::kSid, "auto"},
          // Shown, as a file opens with its own track; its resume entry may hide them again.
          {property::kSubVisibility, "yes"},
          {property::kAid, "auto"},
          {property::kBrightness, "0"},
          {property::kContrast, "0"},
          {"hwdec", hardware ? "auto-safe" : "no"},
          {"hr-seek-demuxer-offset", offset},
      },
      api.api_minor());
  for (const auto& [property, value] : per_file)
    set_or_log(api, property, value);
  if (shifted) {
    // The engine's delay may have been 0 already (the page's delay was the shift): then no
    // change of it comes to tell the page.
    const json::Value none = json::Value::floating(0);
    state->props.with([&](PropertyCache& props) { props.set(property::kSubDelay, none); });
    if (const std::shared_ptr<AppHandle> app = state->app.get()) {
      emit_prop(*app, property::kSubDelay, none);
    }
  }
  state->hr_seek_offset.set(offset);
  // Deinterlacing back to "auto", in the video filter chain with the levels just reset.
  if (Status s = start_video_filters_for_file(*state, api); !s) log_stderr("vf: " + s.error());

  // A container-less stream is played with its rate given to the engine with the load
  // request, and indexed for seeking; every file's format is the engine's own finding. The
  // page learns whether a raw stream is open.
  const std::string load_options = prepare_raw_stream(state, path, generation);
  state->current_path.set(path);

  // From here on the open's load request is the newest, before it is sent: a restart or an
  // error of the file being left that comes meanwhile is that file's, not this open's (taken
  // for this open's first frame, it reported the open ready while the engine still played the
  // file left).
  note_load_request(*state);
  state->opening.set(path);
  state->last_error.set(std::nullopt);
  state->last_ready.set(std::nullopt);
  state->marks.with([&](TimingMarks& m) {
    m.launch_open = launch;
    m.open_started = now_ms();
    m.file_loaded.reset();
    m.first_frame.reset();
  });
  state->awaiting_first_frame = true;

  // The engine takes the file's saved entry out of its store when it loads the file.
  if (state->settings.with([](const Settings& s) { return s.remember_position; })) {
    keep_resume_entry(*state, path);
  }
  if (Status sent =
          send_noted_load_request(*state, loadfile_command(path, load_options, api.api_minor()));
      !sent) {
    state->awaiting_first_frame = false;
    return sent;
  }
  // Every open plays. A file left at its end, where the engine keeps it open and paused, may
  // be paused again between the reset above and the load request (it is still at its end);
  // once the next file is queued nothing pauses at the end any more.
  set_or_log(api, property::kPause, "no");
  one_open.unlock();

  std::optional<JoinHandle<ReadAheadResult>> read_ahead;
  if (launch) {
    read_ahead = state->previous_scan.with(
        [](std::optional<JoinHandle<ReadAheadResult>>& slot) { return std::exchange(slot, {}); });
  }
  // A scan that cannot start leaves the old neighbours; the open itself has succeeded.
  (void)start_neighbors_scan(state, path, std::move(read_ahead), generation);
  return {};
}

void note_load_request(PlayerState& state) {
  state.load_tracking.with([](LoadTracking& t) {
    ++t.requests_sent;
    t.entry = LoadTracking::Entry::Pending;
    t.loading = true;
  });
}

Status send_load_request(PlayerState& state, const std::vector<std::string>& command) {
  note_load_request(state);
  return send_noted_load_request(state, command);
}

Status send_noted_load_request(PlayerState& state, const std::vector<std::string>& command) {
  Status sent = engine_command_async(state, command);
  if (!sent) {
    state.load_tracking.with([](LoadTracking& t) {
      --t.requests_sent;
      t.entry = LoadTracking::Entry::Unknown;
      t.loading = false;
    });
    state.load_settled.notify_all();
  }
  return sent;
}

std::optional<Status> engine_command_once_loaded(PlayerState& state, const EngineApi& api,
                                                 const std::vector<std::string>& args,
                                                 std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const auto loaded = [](const LoadTracking& t) { return !t.loading; };
  while (true) {
    {
      // No open can send its load request while this one looks and sends.
      std::lock_guard no_open(state.open_lock);
      if (state.load_tracking.with(loaded)) return engine_command(api, args);
    }
    if (!state.load_tracking.wait_until(state.load_settled, deadline, loaded)) {
      return std::nullopt;
    }
  }
}

Status step_to_sibling(const std::shared_ptr<PlayerState>& state, std::int32_t step) {
  const Neighbors n = rescan_neighbors(*state);
  if (step <= 0) {
    if (!n.prev) return error(kNoEarlier);
    return load_file(state, *n.prev, false);
  }
  if (!n.next) return error(kNoMore);
  return load_file(state, *n.next, false);
}

void open_forwarded_file(const std::shared_ptr<AppHandle>& app,
                         const std::shared_ptr<PlayerState>& state, std::string path) {
  const Status opened = load_file(state, path, false);
  if (opened.ok() || !app) return;
  emit_error(*app, PlaybackError{std::move(path), opened.error(), opened.error()});
}

}  // namespace zuvan
