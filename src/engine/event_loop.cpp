#include "engine/event_loop.h"

#include <pthread.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <thread>

#include "core/clock.h"
#include "core/json_reader.h"
#include "core/json_writer.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/utf8.h"
#include "engine/audio_follow.h"
#include "engine/engine_calls.h"
#include "engine/events.h"
#include "engine/first_frame.h"
#include "engine/neighbors.h"
#include "engine/open_file.h"
#include "engine/player_start.h"
#include "engine/player_state.h"
#include "engine/property_cache.h"
#include "engine/property_names.h"
#include "engine/raw_open.h"
#include "engine/resume_entries.h"
#include "engine/taskbar.h"
#include "engine/video_filters.h"
#include "raw/raw_seek.h"
#include "shell/app_handle.h"

namespace zuvan {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTimePosInterval = std::chrono::milliseconds(100);
constexpr auto kSeekSettle = std::chrono::milliseconds(1500);

// Elapsed time since `since`; a clock that reads earlier counts as 0.
Clock::duration elapsed_since(Clock::time_point since) {
  const auto now = Clock::now();
  return now > since ? now - since : Clock::duration::zero();
}

json::Value number_or_null(double d) {
  return std::isfinite(d) ? json::Value::floating(d) : json::Value();
}

// After a file has loaded: a selected APAC audio track (which the engine cannot decode
// everywhere) is swapped for the file's first AAC track.
void prefer_aac_over_apac(const EngineApi& engine) {
  const auto text = engine_get_property_string(engine, property::kTrackList);
  if (!text) return;
  auto list = json::parse(*text);
  if (!list || list->kind() != json::Kind::Array) return;
  const auto text_member = [](const json::Value& v, const char* key) -> std::string_view {
    const json::Value* m = v.find(key);
    return m != nullptr && m->kind() == json::Kind::String ? std::string_view(m->as_string())
                                                           : std::string_view();
  };
  const json::Value* selected = nullptr;
  const json::Value* aac = nullptr;
  for (const auto& track : list->items()) {
    if (track.kind() != json::Kind::Object || text_member(track, "type") != "audio") continue;
    const json::Value* sel = track.find("selected");
    if (selected == nullptr && sel != nullptr && sel->kind() == json::Kind::Bool &&
        sel->as_bool()) {
      selected = &track;
    }
    if (aac == nullptr && equals_ignore_ascii_case(text_member(track, "codec"), "aac"))
      aac = &track;
  }
  if (selected == nullptr || !equals_ignore_ascii_case(text_member(*selected, "codec"), "apac") ||
      aac == nullptr) {
    return;
  }
  const json::Value* id = aac->find("id");
  if (id == nullptr || id->kind() != json::Kind::Int) return;
  const auto& i = id->as_integer();
  if (i.negative ? i.magnitude > (std::uint64_t{1} << 63) : i.magnitude > INT64_MAX) return;
  const std::string text_id = (i.negative ? "-" : "") + numbers::integer(i.magnitude);
  (void)engine_command(engine, {"set", property::kAid, text_id});
}

std::optional<std::int64_t> reply_entry_id(const mpv_event& e) {
  if (e.data == nullptr) return std::nullopt;
  const mpv_node& result = static_cast<const mpv_event_command*>(e.data)->result;
  if (result.format != MPV_FORMAT_NODE_MAP || result.u.list == nullptr) return std::nullopt;
  for (int k = 0; k < result.u.list->num; ++k) {
    if (std::string_view(result.u.list->keys[k]) == "playlist_entry_id" &&
        result.u.list->values[k].format == MPV_FORMAT_INT64) {
      return result.u.list->values[k].u.int64;
    }
  }
  return std::nullopt;
}

class Loop {
 public:
  Loop(PlayerState& state, AppHandle& app, EngineApi& engine)
      : state_(state), app_(app), engine_(engine) {}

  void run() {
    while (true) {
      mpv_handle* handle = engine_.handle_for_event_wait();
      if (handle == nullptr) break;
      const mpv_event* e = engine_.mpv_wait_event(handle, timeout());
      if (e == nullptr || e->event_id == MPV_EVENT_SHUTDOWN) break;
      dispatch(*e);
    }
  }

 private:
  double timeout() const {
    if (!held_ || !last_sent_) return -1;
    const auto elapsed = elapsed_since(*last_sent_);
    if (elapsed >= kTimePosInterval) return 0;
    return std::chrono::duration<double>(kTimePosInterval - elapsed).count();
  }

  void dispatch(const mpv_event& e) {
    switch (e.event_id) {
      case MPV_EVENT_PROPERTY_CHANGE:
        if (e.data != nullptr) property_change(*static_cast<const mpv_event_property*>(e.data));
        break;
      case MPV_EVENT_NONE:
        flush_held();
        break;
      case MPV_EVENT_COMMAND_REPLY:
        command_reply(e);
        break;
      case MPV_EVENT_START_FILE:
        started_entry_.reset();
        if (e.data != nullptr) {
          started_entry_ = static_cast<const mpv_event_start_file*>(e.data)->playlist_entry_id;
        }
        if (!state_.raw_reloading) {
          if (Status s = forget_interlaced_frames(state_, engine_); !s) {
            log_stderr("vf: " + s.error());
          }
          app_.emit(events::kFileStart, "null");
        }
        break;
      case MPV_EVENT_END_FILE:
        if (e.data != nullptr) end_file(*static_cast<const mpv_event_end_file*>(e.data));
        break;
      case MPV_EVENT_FILE_LOADED:
        file_loaded();
        break;
      case MPV_EVENT_SEEK:
        pass_next_ = true;
        break;
      case MPV_EVENT_PLAYBACK_RESTART:
        restart();
        break;
      default:
        break;
    }
  }

  void send_time_pos(json::Value value) {
    held_.reset();
    last_sent_ = Clock::now();
    emit_prop(app_, property::kTimePos, value);
  }

  void flush_held() {
    if (!held_) return;
    json::Value value = std::move(*held_);
    held_.reset();
    if (seek_settling(state_)) return;
    send_time_pos(std::move(value));
  }

  void property_change(const mpv_event_property& p) {
    const std::string name = utf8::to_valid(p.name != nullptr ? p.name : "");
    if (name == property::kVf) {
      follow_deinterlacing(p);
      return;
    }
    if (name == property::kVideoFrameInterlaced) {
      if (p.format == MPV_FORMAT_FLAG && p.data != nullptr && *static_cast<const int*>(p.data)) {
        if (Status s = note_interlaced_frame(state_, engine_); !s) log_stderr("vf: " + s.error());
      }
      return;
    }
    json::Value value = property_value(name, p.format, p.data);
    if (name == property::kAudioDeviceList) value = follow_audio_devices(state_, value);
    if (name == property::kTimePos) value = raw_time_offset(state_, std::move(value));
    if (name == property::kSubDelay) value = raw_subtitle_delay(state_, std::move(value));
    if (name == property::kDuration) {
      duration_change(std::move(value));
      return;
    }

    state_.props.with([&](PropertyCache& props) { props.set(name, value); });

    if (name == property::kBrightness || name == property::kContrast) {
      // The picture levels reach the picture through the video filter chain.
      if (Status s = update_video_filters(state_, engine_); !s) log_stderr("vf: " + s.error());
    }
    if (name == property::kIdleActive || name == property::kEofReached ||
        name == property::kPause || name == property::kDuration) {
      update_taskbar_progress(state_, false);
    }
    if (name == property::kEofReached && value.kind() == json::Kind::Bool && value.as_bool()) {
      (void)rescan_neighbors(state_);
    }
    if (name == property::kTimePos && value.is_number()) {
      if (seek_settling(state_)) return;
      update_taskbar_progress(state_, false);
      const bool passes =
          !last_sent_ || elapsed_since(*last_sent_) >= kTimePosInterval || pass_next_;
      if (!passes) {
        held_ = std::move(value);
        return;
      }
      pass_next_ = false;
      send_time_pos(std::move(value));
      return;
    }
    emit_prop(app_, name, value);
  }

  // A raw stream's length is its index's (null until the index is complete), not the
  // engine's guess. Stored and sent under the props lock, as the index build's final length
  // is, so that an older value never overtakes a newer one.
  void duration_change(json::Value value) {
    state_.props.with([&](PropertyCache& props) {
      if (auto raw = raw_stream_duration_value(state_)) value = std::move(*raw);
      props.set(property::kDuration, value);
      emit_prop(app_, property::kDuration, value);
    });
    update_taskbar_progress(state_, false);
  }

  // The page knows the video filter chain as the deinterlacing mode it holds ("deinterlace"),
  // told once for each change of mode.
  void follow_deinterlacing(const mpv_event_property& p) {
    json::Value mode = p.format == MPV_FORMAT_NODE
                           ? deinterlace_in_force(static_cast<const mpv_node*>(p.data))
                           : json::Value();
    const bool changed = state_.props.with(
        [&](PropertyCache& props) { return props.change(property::kDeinterlace, mode); });
    if (changed) emit_prop(app_, property::kDeinterlace, mode);
  }

  void command_reply(const mpv_event& e) {
    const std::string name = state_.pending_commands.with([&](auto& pending) {
      std::string found;
      if (auto it = pending.find(e.reply_userdata); it != pending.end()) {
        found = std::move(it->second);
        pending.erase(it);
      }
      return found;
    });
    if (name == "loadfile") {
      const auto entry = e.error >= 0 ? reply_entry_id(e) : std::nullopt;
      state_.load_tracking.with([&](LoadTracking& t) {
        ++t.replies_seen;
        if (t.replies_seen < t.requests_sent) return;  // a newer request is on its way
        t.entry = entry ? LoadTracking::Entry::Known : LoadTracking::Entry::Unknown;
        t.entry_id = entry.value_or(0);
        // A refused request loads nothing; an entry may have loaded before its reply came.
        if (!entry || t.settled_entry == entry) t.loading = false;
      });
      state_.load_settled.notify_all();
    }
    if (e.error >= 0) return;
    if (name == "seek" || name == "frame-back-step") {
      state_.seek_started.set(std::nullopt);
      state_.seek_target.set(std::nullopt);
    }
    if (name == "loadfile") return;  // reported by the end of the file
    json::Writer out;
    out.begin_object();
    out.key("command");
    out.string(name);
    out.key("message");
    out.string(engine_error_text(engine_.mpv_error_string, e.error));
    out.end_object();
    app_.emit(events::kCommandError, out.take());
  }

  void end_file(const mpv_event_end_file& f) {
    // A file that ended while it loaded may have had its resume entry taken.
    put_back_resume_entries(state_);
    note_load_settled(state_, f.playlist_entry_id);
    if (f.reason != MPV_END_FILE_REASON_ERROR) return;
    // An error of an entry other than the current open's belongs to a file already left.
    const bool current = state_.load_tracking.with([&](const LoadTracking& t) {
      if (t.entry == LoadTracking::Entry::Pending) return false;
      return t.entry == LoadTracking::Entry::Unknown || t.entry_id == f.playlist_entry_id;
    });
    if (!current) return;
    state_.awaiting_first_frame = false;
    state_.raw_reloading = false;
    const std::string detail = engine_error_text(engine_.mpv_error_string, f.error);
    const PlaybackError error{state_.opening.copy(), end_file_message(detail), detail};
    state_.last_error.set(error);
    reveal_main_window(state_, app_);
    emit_error(app_, error);
  }

  void file_loaded() {
    // The engine has read the file's resume entry and taken it out of its store: it goes
    // back at once, so that a crash loses no more than this run's position.
    put_back_resume_entries(state_);
    note_load_settled(state_, started_entry_);
    const auto subs = state_.raw.with([](const std::optional<RawStream>& raw) {
      return raw ? std::optional(raw->subs) : std::nullopt;
    });
    if (subs) {
      // The stream's demuxer options (its rate, the bytes a reopen skips) came with its load
      // request and would apply to the subtitle files added to it as well.
      (void)engine_command(engine_, {"set", "file-local-options/demuxer-lavf-o", ""});
    }
    if (state_.raw_reloading) {
      const std::vector<std::string> paths = subs.value_or(std::vector<std::string>{});
      for (std::size_t i = 0; i < paths.size(); ++i) {
        (void)engine_command(engine_,
                             {"sub-add", paths[i], i + 1 == paths.size() ? "select" : "auto"});
      }
      return;
    }
    state_.marks.with([](TimingMarks& m) { m.file_loaded = now_ms(); });
    prefer_aac_over_apac(engine_);
  }

  void restart() {
    // A file whose first frame is marked interlaced like the last file's frames changes no
    // observed flag: the frame on screen is asked for.
    if (Status s = check_interlaced_frame(state_, engine_); !s) log_stderr("vf: " + s.error());
    state_.seek_target.set(std::nullopt);
    state_.restart_generation = 0;
    state_.raw_reloading = false;
    const auto seek = state_.seek_started.with(
        [](auto& started) { return std::exchange(started, std::nullopt); });
    if (seek) {
      const auto position = engine_get_property_number(engine_, property::kTimePos);
      json::Value value =
          raw_time_offset(state_, position ? number_or_null(*position) : json::Value());
      state_.props.with([&](PropertyCache& props) { props.set(property::kTimePos, value); });
      send_time_pos(std::move(value));
      update_taskbar_progress(state_, true);
      pass_next_ = false;
    } else {
      pass_next_ = true;
    }
    // While the newest load request has not been answered, a restart belongs to a file that
    // is being left: it is not the new open's first frame.
    const bool current = state_.load_tracking.with(
        [](const LoadTracking& t) { return t.entry != LoadTracking::Entry::Pending; });
    if (current && state_.awaiting_first_frame.exchange(false)) report_first_frame(state_, app_);
  }

  PlayerState& state_;
  AppHandle& app_;
  EngineApi& engine_;
  std::optional<json::Value> held_;
  std::optional<Clock::time_point> last_sent_;
  bool pass_next_ = true;
  std::optional<std::int64_t> started_entry_;  // the playlist entry of the last file start
};

}  // namespace

json::Value property_value(std::string_view name, mpv_format format, const void* data) {
  if (data == nullptr) return json::Value();
  switch (format) {
    case MPV_FORMAT_STRING: {
      const char* text = *static_cast<const char* const*>(data);
      const std::string s = utf8::to_valid(text != nullptr ? text : "");
      if (name == property::kTrackList || name == property::kChapterList ||
          name == property::kAudioDeviceList) {
        auto parsed = json::parse(s);
        return parsed ? std::move(parsed).value() : json::Value::array();
      }
      return json::Value::string(s);
    }
    case MPV_FORMAT_FLAG:
      return json::Value::boolean(*static_cast<const int*>(data) != 0);
    case MPV_FORMAT_INT64:
      return json::Value::integer(*static_cast<const std::int64_t*>(data));
    case MPV_FORMAT_DOUBLE:
      return number_or_null(*static_cast<const double*>(data));
    default:
      return json::Value();
  }
}

bool seek_settling(PlayerState& state) {
  return state.seek_started.with([](std::optional<Clock::time_point>& started) {
    if (!started) return false;
    if (elapsed_since(*started) < kSeekSettle) return true;
    started.reset();
    return false;
  });
}

json::Value raw_time_offset(PlayerState& state, json::Value value) {
  if (!value.is_number()) return value;
  return state.raw.with([&](const std::optional<RawStream>& raw) {
    if (!raw) return value;
    return number_or_null(value.number_as_double() + raw_start_offset(*raw));
  });
}

json::Value raw_subtitle_delay(PlayerState& state, json::Value value) {
  if (!value.is_number()) return value;
  const double shift = state.raw.with(
      [](const std::optional<RawStream>& raw) { return raw ? raw->subtitle_shift : 0.0; });
  if (shift == 0) return value;
  // To the microsecond: the sum of two times carries the binary rounding of each.
  return number_or_null(std::round((value.number_as_double() + shift) * 1e6) / 1e6);
}

void engine_event_loop(PlayerState& state, AppHandle& app, EngineApi& engine, OneShot& done) {
  try {
    Loop(state, app, engine).run();
  } catch (const std::exception& e) {
    log_stderr(std::string("mpv-events: ") + e.what());
  }
  engine.destroy();
  // The engine is gone: an entry it took while a file loaded goes back, also when the quit
  // stopped waiting for it before it had finished.
  put_back_resume_entries(state);
  state.engine_versions.set({});
  note_engine_stopped(state);
  app.emit(events::kEngineStopped, "null");
  done.set();
}

Status start_event_loop(std::shared_ptr<PlayerState> state, std::shared_ptr<AppHandle> app,
                        std::shared_ptr<EngineApi> engine, std::shared_ptr<OneShot> done) {
  try {
    std::thread([state, app, engine, done] {
      pthread_setname_np(pthread_self(), "mpv-events");
      engine_event_loop(*state, *app, *engine, *done);
    }).detach();
  } catch (const std::system_error& e) {
    return error(e.what());
  }
  return {};
}

}  // namespace zuvan
