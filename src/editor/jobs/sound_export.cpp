/*
 * Saves one sound track of the source's kept stretches as a file of its own. A whole-file or
 * single-segment plan is one ffmpeg run. Several segments are first cut into "mka" pieces side by
 * side, which are then measured. Those pieces are joined through their ffconcat list, with any
 * mutes placed on their measured lengths. The tool's runs go beside the check's reading ahead of
 * the source, and the result is checked while it is flushed, then moved into place as "{stem}
 * (sound)".
 */
#include "editor/jobs/sound_export.h"

#include "core/run_together.h"

#include "editor/jobs/ffmpeg_run.h"
#include "editor/jobs/save_steps.h"
#include "editor/jobs/work_folder.h"
#include "editor/model/output_names.h"
#include "editor/model/request_check.h"
#include "editor/model/sound_save.h"
#include "editor/model/stream_args.h"
#include "editor/run/ffprobe_run.h"
#include "editor/run/result_check.h"

namespace zuvan {

Result<EditResult> export_audio(const EditTools& tools, EditJob& job, const ExportRequest& request,
                                const MediaInfo& media, const EditPlan& plan) {
  const std::vector<StreamInfo>& streams = media.streams;
  ZUVAN_CHECK(check_export_request(request, streams));
  ZUVAN_TAKE(track, sound_track(request, streams));
  if (plan.segments.empty()) return error("no plan");
  // Mapped with no piece lengths: only whether any mute lands in the result picks the container
  // and the check here, and the one-run case passes these ranges to its run.
  const auto result_mutes = map_mutes_to_output(plan.mutes, plan.segments, {});
  const OutputContainer container = sound_container(track, !result_mutes.empty());
  ZUVAN_TAKE(folder, open_work_folder(job, request.path));
  std::vector<std::string> own;
  if (folder.fallback()) own.push_back(fallback_note(folder.out_dir().string(), false));
  const auto result_path = folder.work_dir() / ("result." + container.ext);
  const std::string result = tool_path_argument(result_path.string());
  const std::string source = tool_path_argument(request.path);

  ToolLimits limits;
  limits.cancel = &job.cancel;
  // Built before the work because its reading ahead of the source runs beside the tool's runs.
  const ResultCheck check = ResultCheck::reading_ahead(
      tools, limits, request.path, media.start, std::nullopt, {{track.index, std::nullopt}},
      plan.duration, !result_mutes.empty(), plan.segments);
  const auto work = [&]() -> Status {
    // No pieces are needed here. The run's progress covers that segment's length: a segment from
    // 10 s to 25 s reports over 15 s.
    if (plan.whole || plan.segments.size() == 1) {
      const PlanSegment& segment = plan.segments.front();
      return run_ffmpeg(job, tools.ffmpeg,
                        sound_run_args(track, container, plan, result_mutes, source, result),
                        segment.end - segment.start);
    }
    // Chosen once, so every piece and the join use the same codec.
    const std::string codec = sound_codec(track, container, false);
    ZUVAN_TAKE(pieces,
               write_pieces(tools, job, folder, plan, "mka", PieceLengths::Measured,
                            [&](std::size_t, const PlanSegment& segment,
                                const std::string& piece) -> Result<std::vector<std::string>> {
                              return sound_piece_args(track, segment, codec, source, piece);
                            }));
    // Mapped again on the measured lengths, so each mute range follows where its piece really lies
    // in the joined file.
    const auto ranges = map_mutes_to_output(plan.mutes, plan.segments, pieces.lengths);
    const auto filter = ranges.empty() ? std::nullopt : std::optional(mute_filter(ranges));
    return run_ffmpeg(job, tools.ffmpeg,
                      sound_join_args(track, container, codec, filter,
                                      tool_path_argument(pieces.list.string()), result),
                      plan.output_duration);
  };
  // What the result is checked against (where the source's tracks end, its packets around the
  // kept stretches) is read beside the tool's runs, which do not need it.
  ZUVAN_CHECK(run_together(2, 2, "the save stopped", [&](std::size_t task, std::size_t) {
    // The work is task 0, ahead of the reading in the tasks' order.
    return task == 0 ? work() : read_check_ahead(job, check);
  }));
  ZUVAN_CHECK(check_while_flushing(
      {result_path}, [&] { return check.check(result_path, plan.segments); }, result_save_error));
  return finish_save(folder, result_path, request.path, "sound", container.ext,
                     result_notes(plan, std::move(own)));
}

}  // namespace zuvan
