#include "editor/jobs/clip_export.h"

#include <algorithm>

#include "core/paths.h"
#include "editor/jobs/clip_encoder.h"
#include "editor/jobs/save_steps.h"
#include "editor/jobs/work_folder.h"
#include "editor/model/output_names.h"
#include "engine/engine_api.h"

namespace zuvan {

namespace {

// While it lives, a cancel of the job removes the work folder at once: the engine of a run
// ends its run before it stops, which may take seconds, and the program may end meanwhile.
class RemovedOnCancel {
 public:
  RemovedOnCancel(EditJob& job, const WorkFolder& folder) : job_(job), folder_(folder) {
    job_.removed_on_cancel.set(folder_.removal());
  }
  RemovedOnCancel(const RemovedOnCancel&) = delete;
  RemovedOnCancel& operator=(const RemovedOnCancel&) = delete;
  ~RemovedOnCancel() { job_.removed_on_cancel.set(nullptr); }

  // Before the result is moved out: a cancel from now on no longer stops the save (as after a
  // tool run's last write), and one that came first took the folder with the result.
  Status keep() {
    job_.removed_on_cancel.set(nullptr);
    if (folder_.removal()->removed()) return cancelled_error();
    return {};
  }

 private:
  EditJob& job_;
  const WorkFolder& folder_;
};

}  // namespace

ClipEngines default_clip_engines() {
  return {libmpv_candidates(), encoder_profiles()};
}

Result<EditResult> export_clip(const EditTools& tools, EditJob& job, const ExportRequest& request,
                               const MediaInfo& source, const ClipEngines& engines) {
  if (!request.clip) return error("Mark a start and an end for the clip first.");
  const bool gif = request.kind == ExportKind::Gif;
  const auto library =
      std::find_if(engines.libraries.begin(), engines.libraries.end(), usable_engine_candidate);
  if (library == engines.libraries.end()) return error("The playback engine is missing.");
  ZUVAN_TAKE(folder, open_work_folder(job, request.path));
  RemovedOnCancel removable(job, folder);
  std::vector<std::string> notes;
  if (folder.fallback()) notes.push_back(fallback_note(folder.out_dir().string(), false));
  ZUVAN_CHECK(check_clip_options(*request.clip, gif, source));

  const StreamInfo* video = real_video_stream(source);
  ClipRun run{*library,
              tools.ffprobe,
              absolute_path(request.path),
              {},
              *request.clip,
              std::nullopt,
              video != nullptr ? video->rotation_cw : 0,
              clip_length_needed(*request.clip, gif, source.duration)};
  if (gif) {
    run.output = folder.work_dir() / "clip.gif";
    ZUVAN_TAKE(outcome, encode_clip(run, job));
    if (outcome != ClipOutcome::Made) return error("The GIF couldn't be made from this video.");
    ZUVAN_CHECK(removable.keep());
    return finish_save(folder, run.output, request.path, clip_label("GIF", run.clip.from), "gif",
                       std::move(notes));
  }
  for (const auto& profile : engines.profiles) {
    run.output = folder.work_dir() / ("clip." + profile.ext);
    run.profile = profile;
    ZUVAN_TAKE(outcome, encode_clip(run, job));
    // A folder that no longer takes new files fails every other encoder too.
    if (outcome != ClipOutcome::Made && refuses_new_entries(folder.out_dir())) {
      return error(unwritable_folder_error(folder.out_dir().string()));
    }
    if (outcome != ClipOutcome::Made) continue;
    if (profile.ext == "webm") notes.push_back(webm_clip_note());
    ZUVAN_CHECK(removable.keep());
    return finish_save(folder, run.output, request.path, clip_label("clip", run.clip.from),
                       profile.ext, std::move(notes));
  }
  return error(no_clip_encoder_error());
}

}  // namespace zuvan
