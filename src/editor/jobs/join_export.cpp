#include "editor/jobs/join_export.h"

#include "core/files.h"
#include "core/paths.h"
#include "editor/jobs/ffmpeg_run.h"
#include "editor/jobs/save_steps.h"
#include "editor/jobs/work_folder.h"
#include "editor/model/join_check.h"
#include "editor/model/join_save.h"
#include "editor/model/output_names.h"
#include "editor/run/ffprobe_run.h"

namespace zuvan {

Result<EditResult> export_join(const EditTools& tools, EditJob& job, const ExportRequest& request,
                               const std::vector<MediaInfo>& inputs) {
  ZUVAN_CHECK(check_join_count(inputs.size()));
  if (auto reason = check_joinable(inputs)) return error(join_incompatible_error(*reason));
  const MediaInfo& first = inputs.front();
  const OutputContainer container = choose_output_container(first, request.format);
  ZUVAN_TAKE(folder, create_work_folder(first.path));
  std::vector<std::string> notes;
  if (folder.fallback()) notes.push_back(fallback_note(folder.out_dir().string(), false));

  std::vector<std::string> paths;
  double total = 0;
  for (const auto& input : inputs) {
    paths.push_back(absolute_path(input.path));
    total += input.duration;
  }
  const auto list = folder.work_dir() / "join.ffconcat";
  ZUVAN_CHECK(write_new_file(list, ffconcat_list(paths), 0600));
  const auto result = folder.work_dir() / ("result." + container.ext);
  if (auto note = join_subtitle_note(first)) notes.push_back(std::move(*note));
  ZUVAN_CHECK(run_ffmpeg(job, tools.ffmpeg,
                         join_args(first, container, tool_path_argument(list.string()),
                                   tool_path_argument(result.string())),
                         total));
  return finish_save(folder, result, first.path, "joined", container.ext, std::move(notes));
}

}  // namespace zuvan
