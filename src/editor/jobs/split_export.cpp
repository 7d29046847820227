#include "editor/jobs/split_export.h"

#include <algorithm>
#include <cerrno>

#include "core/file_identity.h"
#include "core/numbers.h"
#include "core/system_error.h"
#include "core/utf8.h"
#include "editor/jobs/ffmpeg_run.h"
#include "editor/jobs/work_folder.h"
#include "editor/model/output_names.h"
#include "editor/model/request_check.h"
#include "editor/model/split_save.h"
#include "editor/run/ffprobe_run.h"
#include "editor/run/key_frame_list.h"
#include "editor/run/result_check.h"

namespace zuvan {

Result<EditResult> export_split(const EditTools& tools, EditJob& job, const ExportRequest& request,
                                const MediaInfo& probed) {
  ZUVAN_CHECK(check_export_request(request, probed.streams));
  ZUVAN_CHECK(check_splittable(probed));
  ToolLimits limits;
  limits.cancel = &job.cancel;
  // A source whose data ends early is split as far as it goes.
  std::vector<std::string> notes;
  ZUVAN_TAKE(source, readable_part(tools, probed, notes, limits));
  SplitSave save;
  ZUVAN_TAKE(points, plan_split_points(request, source.duration));
  save.points = std::move(points);
  save.sound_only = sound_only_split(source);
  save.container = choose_output_container(source, request.format);
  save.selection = select_tracks(request, source.streams, save.container.family);
  if (!save.sound_only) {
    notes.insert(notes.end(), save.selection.notes.begin(), save.selection.notes.end());
  }
  const auto left_out = left_out_notes(source.streams, save.sound_only);
  notes.insert(notes.end(), left_out.begin(), left_out.end());
  ZUVAN_TAKE(folder, create_work_folder(request.path));
  if (folder.fallback()) notes.push_back(fallback_note(folder.out_dir().string(), true));
  save.source = tool_path_argument(request.path);
  // Each part is cut out as a run of its own would cut it, held to its stretch as a cut is. The
  // packets around the points are listed side by side first; a cancel stops the listings.
  ZUVAN_TAKE(packets, list_ahead(tools, source, split_point_windows(source, save.points), limits,
                                 split_listing(source)));
  ZUVAN_TAKE(plan, plan_split_parts(source, save.points, packets));
  ZUVAN_CHECK(check_counted_fits(plan, save.container));
  const auto pieces = split_piece_container(save, source);
  // The parts are cut side by side; where the subtitles change codec, each is cut into a
  // piece first and the pieces are converted side by side after.
  std::vector<std::filesystem::path> parts;
  std::vector<std::vector<std::string>> cuts;
  std::vector<std::vector<std::string>> conversions;
  std::vector<double> lengths;
  for (std::size_t n = 0; n < plan.segments.size(); ++n) {
    const auto part = folder.work_dir() /
                      ("part-" + numbers::integer(std::uint64_t{n}) + "." + save.container.ext);
    const CutStretch stretch = cut_stretch(source, plan, n);
    lengths.push_back(stretch.end - stretch.start);
    if (pieces) {
      const auto piece = tool_path_argument(
          (folder.work_dir() / ("piece-" + numbers::integer(std::uint64_t{n}) + "." + pieces->ext))
              .string());
      cuts.push_back(split_piece_args(save, source, stretch, piece));
      conversions.push_back(
          split_conversion_args(save, source, piece, tool_path_argument(part.string())));
    } else {
      cuts.push_back(split_part_args(save, source, stretch, tool_path_argument(part.string())));
    }
    parts.push_back(part);
  }
  // Where the parts can be read out of the source in one pass (see parts_from_one_reading),
  // one run reads it once and writes them in turn, as the segment muxer does: the tool starts
  // (and loads its many libraries, about 0.08 s of CPU) once, and a busy machine lends no
  // CPU to runs side by side (100 MB, 40 s of 1080p, into three: 0.20 s in one reading, 0.15 s
  // in three runs side by side at load 10 but three times their CPU, 0.45 s against 0.19 s; at
  // load 13-25 beside busy loops 0.61-1.7 s in one reading, 0.62-3.2 s side by side).
  // Otherwise a few parts of a small source are written in one run, each from inputs of its
  // own with the options it had in a run of its own. In such a run the inputs are opened one
  // after the other, and every packet passes from the thread that reads its input to the one
  // that writes all the parts; runs side by side do all of that at once, which past a few
  // megabytes of copying costs less than the starts of more runs (a split of 100 MB into three
  // took 0.48 s in one such run and 0.31 s in three on a quiet machine). Many parts (each an
  // input of the run, with a thread of its own) and long ones are cut in runs side by side too.
  constexpr std::size_t kPartsInOneReading = 64;
  constexpr std::size_t kPartsInOneRun = 8;
  constexpr double kLongestOneRun = 120;                     // seconds of parts in all
  constexpr std::int64_t kLargestOneRun = 16 * 1024 * 1024;  // bytes of the source
  double whole = 0, longest = 0;
  for (const double length : lengths) {
    whole += length;
    longest = std::max(longest, length);
  }
  const auto one_reading = pieces || cuts.size() > kPartsInOneReading
                               ? std::nullopt
                               : parts_from_one_reading(source, plan, cuts);
  const auto identity = file_identity(request.path);
  const bool small = identity && identity->size <= kLargestOneRun;
  const auto one_run = one_reading || pieces || !small || cuts.size() < 2 ||
                               cuts.size() > kPartsInOneRun || whole > kLongestOneRun
                           ? std::nullopt
                           : parts_in_one_run(cuts);
  if (one_reading) {
    // Its progress follows the source's time line, which the parts cover from end to end.
    ZUVAN_CHECK(run_ffmpeg(job, tools.ffmpeg, *one_reading, whole));
  } else if (one_run) {
    ZUVAN_CHECK(run_ffmpeg_outputs(job, tools.ffmpeg, *one_run, whole, longest));
  } else {
    ZUVAN_CHECK(run_ffmpeg_together(job, tools.ffmpeg, std::move(cuts), lengths));
  }
  if (pieces) {
    // The conversions add nothing to the progress: the pieces already covered the parts.
    ZUVAN_CHECK(run_ffmpeg_together(job, tools.ffmpeg, std::move(conversions),
                                    std::vector<double>(lengths.size(), 0.0)));
  }
  // Each part holds what its stretch of the source holds.
  ZUVAN_TAKE(spans, read_track_spans(tools, request.path, source.start, limits));
  const auto kept = split_kept_tracks(save, source);
  for (std::size_t n = 0; n < parts.size(); ++n) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(parts[n], ec)) return error(no_parts_error());
    ZUVAN_CHECK(check_result(tools, parts[n],
                             planned_tracks(spans, kept, {plan.segments[n]}, source.duration), 1,
                             limits));
  }

  const auto names = name_split_parts(folder.out_dir(), split_file_name(request.path),
                                      save.container.ext, parts.size());
  EditResult result;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto moved = move_if_free(parts[i], names[i]);
    if (!moved) {
      // Before the first part moved, nothing was saved.
      return error(i == 0 && refuses_new_entries(folder.out_dir())
                       ? unwritable_folder_error(folder.out_dir().string())
                       : part_save_error(moved.error()));
    }
    // Someone took the name since it was chosen: it is never replaced.
    if (!*moved) return error(part_save_error(system_error_text(EEXIST)));
    result.outputs.push_back(utf8::to_valid(names[i].string()));
  }
  if (parts.size() <= save.points.size()) notes.push_back(fewer_parts_note());
  if (plan.left_out > 0) notes.push_back(left_out_pictures_note());
  result.notes = std::move(notes);
  return result;
}

}  // namespace zuvan
