#include "editor/jobs/join_export.h"

#include "core/files.h"
#include "core/paths.h"
#include "core/run_together.h"
#include "editor/jobs/ffmpeg_run.h"
#include "editor/jobs/save_steps.h"
#include "editor/jobs/work_folder.h"
#include "editor/model/join_check.h"
#include "editor/model/join_save.h"
#include "editor/model/output_names.h"
#include "editor/run/ffprobe_run.h"
#include "editor/run/result_check.h"

namespace zuvan {

Result<EditResult> export_join(const EditTools& tools, EditJob& job, const ExportRequest& request,
                               const std::vector<MediaInfo>& inputs) {
  ZUVAN_CHECK(check_join_count(inputs.size()));
  auto layout = join_layout(inputs, request.format);
  if (!layout) return error(join_incompatible_error(layout.error()));
  const MediaInfo& first = inputs.front();
  const OutputContainer& container = layout->container;
  ZUVAN_TAKE(folder, open_work_folder(job, first.path));
  std::vector<std::string> notes;
  if (folder.fallback()) notes.push_back(fallback_note(folder.out_dir().string(), false));

  // The files that the tool can't join as they are go into the result's container first, side
  // by side; the list names those copies in their place.
  std::vector<std::string> paths;
  std::vector<std::vector<std::string>> rewraps;
  std::vector<double> rewrap_seconds;
  double total = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    paths.push_back(absolute_path(inputs[i].path));
    total += inputs[i].duration;
    if (!layout->rewrap[i]) continue;
    const auto copy = folder.work_dir() / ("input-" + std::to_string(i) + "." + container.ext);
    rewraps.push_back(rewrap_args(inputs[i], *layout, i, tool_path_argument(inputs[i].path),
                                  tool_path_argument(copy.string())));
    rewrap_seconds.push_back(inputs[i].duration);
    paths.back() = absolute_path(copy.string());
  }
  if (!rewraps.empty()) {
    ZUVAN_CHECK(run_ffmpeg_together(job, tools.ffmpeg, std::move(rewraps), rewrap_seconds));
  }
  // The files' tracks are read before the join: it lays each file after the one before where
  // that one's packets reach past what its header says, as the check of the result expects.
  ToolLimits limits;
  limits.cancel = &job.cancel;
  ZUVAN_TAKE(check, ResultCheck::of_join(tools, limits, inputs));
  const auto list = folder.work_dir() / "join.ffconcat";
  ZUVAN_CHECK(write_new_file(list, whole_files_list(paths, check.join_lengths()), 0600));
  const auto result = folder.work_dir() / ("result." + container.ext);
  if (auto note = join_subtitle_note(inputs)) notes.push_back(std::move(*note));
  if (auto note = join_chapters_note(inputs)) notes.push_back(std::move(*note));
  if (auto note = join_avi_mp3_note(inputs)) notes.push_back(std::move(*note));
  // The list's first file decides the result's streams.
  const MediaInfo listed_first = layout->rewrap.front() ? rewrapped_info(first) : first;
  // The files' packets that the result is compared with are read beside the join, which does
  // not need them; the reading first in the tasks' order.
  ZUVAN_CHECK(run_together(2, 2, "the save stopped", [&](std::size_t task, std::size_t) -> Status {
    if (task == 0) return read_check_ahead(job, check);
    return run_ffmpeg(job, tools.ffmpeg,
                      join_args(listed_first, container, tool_path_argument(list.string()),
                                tool_path_argument(result.string())),
                      total);
  }));
  // The result lasts what the files last one after the other.
  ZUVAN_CHECK(check_while_flushing(
      {result}, [&] { return check.check_join(result); }, result_save_error));
  return finish_save(folder, result, first.path, "joined", container.ext, std::move(notes));
}

}  // namespace zuvan
