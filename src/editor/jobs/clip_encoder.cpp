#include "editor/jobs/clip_encoder.h"

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "core/numbers.h"
#include "editor/jobs/work_folder.h"
#include "editor/model/tool_failure.h"
#include "editor/run/media_probe.h"
#include "engine/engine_api.h"
#include "engine/engine_calls.h"

namespace zuvan {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kReportEvery{250};
constexpr double kEventWait = 0.25;

// Destroys the private instance on every way out of the run, and hands the memory its encoding
// freed back to the system: the C library keeps the freed blocks of the engine's threads in
// their own arenas (30 clip saves left the process 250-320 MB larger).
class InstanceGuard {
 public:
  explicit InstanceGuard(EngineApi& api) : api_(api) {}
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;
  ~InstanceGuard() {
    api_.destroy();
    malloc_trim(0);
  }

 private:
  EngineApi& api_;
};

bool non_empty_file(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

// The result read back: a picture, and the stretch's length. A file the engine could not
// finish (no index at its end, frames missing) fails here.
bool reads_back_whole(const ClipRun& run) {
  if (!non_empty_file(run.output)) return false;
  const auto info = run_ffprobe(run.ffprobe, run.output.string());
  return info && real_video_stream(*info) != nullptr && info->duration >= run.length_needed;
}

Status set_options(const EngineApi& api, const ClipRun& run) {
  for (const auto& [name, value] :
       clip_engine_options(run.output.string(), run.clip, run.profile, run.rotation_cw)) {
    if (Status set = engine_set_option(api, name, value); !set) {
      return error("encoder setting " + name + ": " + set.error());
    }
  }
  return {};
}

// How the event loop ended.
struct Ending {
  bool reached_end = false;  // playback ended at the end of the stretch
  bool playback_error = false;
  bool stalled = false;
};

Ending encode(const EngineApi& api, const ClipRun& run, EditJob& job) {
  Ending ending;
  const auto start = Clock::now();
  auto last_report = start;
  auto last_move = start;
  std::optional<std::string> last_position;
  bool moving = false;  // the position has gone from one value to another
  const double span = std::max(run.clip.to - run.clip.from, 0.001);
  for (;;) {
    const auto now = Clock::now();
    if (job.cancel.load() || ending.stalled || now - start > kClipTimeLimit) {
      (void)engine_command(api, {"quit"});
    }
    mpv_handle* handle = api.handle_for_event_wait();
    if (handle == nullptr) break;
    const mpv_event* event = api.mpv_wait_event(handle, kEventWait);
    if (event == nullptr || event->event_id == MPV_EVENT_SHUTDOWN) break;
    if (event->event_id == MPV_EVENT_END_FILE && event->data != nullptr) {
      const auto reason = static_cast<const mpv_event_end_file*>(event->data)->reason;
      ending.playback_error = ending.playback_error || reason == MPV_END_FILE_REASON_ERROR;
      ending.reached_end = reason == MPV_END_FILE_REASON_EOF;
    }
    const auto after = Clock::now();
    if (after - last_report > kReportEvery) {
      last_report = after;
      const auto position = engine_get_property_string(api, "time-pos");
      if (position != last_position) {
        moving = moving || (position && last_position);
        last_position = position;
        last_move = after;
      }
      if (const auto p = position ? numbers::parse_double(*position) : std::nullopt) {
        job.progress(numbers::clamp((*p - run.clip.from) / span, 0, 0.99));
      }
    }
    if (after - last_move > (moving ? kClipStallLimit : kClipStartLimit)) ending.stalled = true;
  }
  return ending;
}

}  // namespace

Result<ClipOutcome> encode_clip(const ClipRun& run, EditJob& job) {
  if (job.cancel.load()) return cancelled_error();
  ZUVAN_CHECK(check_sources(job.sources));
  ZUVAN_TAKE(api, load_engine(run.library));
  Ending ending;
  {
    InstanceGuard guard(*api);
    ZUVAN_CHECK(set_options(*api, run));
    ZUVAN_CHECK(engine_initialize(*api));
    ZUVAN_CHECK(engine_command(*api, {"loadfile", run.input, "replace"}));
    ending = encode(*api, run, job);
  }
  if (job.cancel.load()) {
    ::unlink(run.output.c_str());
    return cancelled_error();
  }
  if (Status same = check_sources(job.sources); !same) {
    ::unlink(run.output.c_str());
    return std::move(same).take_error();
  }
  if (ending.reached_end && !ending.playback_error && !ending.stalled && reads_back_whole(run)) {
    job.progress(1.0);
    return ClipOutcome::Made;
  }
  // Looked at before the file goes, while it still takes its room.
  const bool disk_full = volume_nearly_full(run.output.parent_path());
  ::unlink(run.output.c_str());
  if (disk_full) return error(disk_full_error());
  return ClipOutcome::NotMade;
}

}  // namespace zuvan
