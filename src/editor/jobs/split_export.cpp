#include "editor/jobs/split_export.h"

#include <algorithm>
#include <cerrno>

#include "core/file_identity.h"
#include "core/numbers.h"
#include "core/run_together.h"
#include "core/utf8.h"
#include "editor/jobs/ffmpeg_run.h"
#include "editor/jobs/save_steps.h"
#include "editor/jobs/split_delivery.h"
#include "editor/jobs/work_folder.h"
#include "editor/model/output_names.h"
#include "editor/model/request_check.h"
#include "editor/model/split_save.h"
#include "editor/model/track_spans.h"
#include "editor/run/ffprobe_run.h"
#include "editor/run/key_frame_list.h"
#include "editor/run/result_check.h"

namespace zuvan {

namespace {

// What the parts are written with: each part's file in the work folder, the run that cuts it
// (or, where the subtitles change codec, its piece), the run that converts its piece, and its
// length.
struct PartRuns {
  std::vector<std::filesystem::path> parts;
  std::vector<std::vector<std::string>> cuts;
  std::vector<std::vector<std::string>> conversions;  // only where there are pieces
  std::vector<double> lengths;
};

// Where the parts can't be read out of the source in one pass, a few parts of a small source
// are written in one run, each from inputs of its own; many parts, long ones and those of a
// large source are cut in runs side by side (bench/README.md has the figures).
constexpr std::size_t kPartsInOneReading = 64;
constexpr std::size_t kPartsInOneRun = 8;
constexpr double kLongestOneRun = 120;                     // seconds of parts in all
constexpr std::int64_t kLargestOneRun = 16 * 1024 * 1024;  // bytes of the source

// The split's file type and tracks chosen, beside its planned points.
SplitSave prepare_split(const ExportRequest& request, const SplitPlan& split) {
  SplitSave save;
  save.points = split.points;
  save.sound_only = sound_only_split(split.source);
  save.container = choose_output_container(split.source, request.format);
  save.selection = select_tracks(request, split.source.streams, save.container.family);
  save.source = tool_path_argument(request.path);
  return save;
}

PartRuns part_runs(const SplitSave& save, const MediaInfo& source, const EditPlan& plan,
                   const std::filesystem::path& work_dir,
                   const std::optional<OutputContainer>& pieces) {
  PartRuns runs;
  for (std::size_t n = 0; n < plan.segments.size(); ++n) {
    const std::string number = numbers::integer(std::uint64_t{n});
    const auto part = work_dir / ("part-" + number + "." + save.container.ext);
    const std::string part_argument = tool_path_argument(part.string());
    const CutStretch stretch = cut_stretch(source, plan, n);
    runs.lengths.push_back(stretch.end - stretch.start);
    if (pieces) {
      const auto piece =
          tool_path_argument((work_dir / ("piece-" + number + "." + pieces->ext)).string());
      runs.cuts.push_back(split_piece_args(save, source, stretch, piece));
      runs.conversions.push_back(split_conversion_args(save, source, piece, part_argument));
    } else {
      runs.cuts.push_back(split_part_args(save, source, stretch, part_argument));
    }
    runs.parts.push_back(part);
  }
  return runs;
}

// The one run that writes every part, where one suits: one reading of the source, else a few
// short parts of a small source each from inputs of its own.
struct OneRun {
  std::vector<std::string> args;
  bool one_reading = false;
};

std::optional<OneRun> one_run_for(const ExportRequest& request, const MediaInfo& source,
                                  const EditPlan& plan, const PartRuns& runs, bool pieces) {
  if (pieces) return std::nullopt;
  if (runs.cuts.size() <= kPartsInOneReading) {
    if (auto reading = parts_from_one_reading(source, plan, runs.cuts)) {
      return OneRun{std::move(*reading), true};
    }
  }
  double whole = 0;
  for (const double length : runs.lengths)
    whole += length;
  const auto identity = file_identity(request.path);
  const bool small = identity && identity->size <= kLargestOneRun;
  if (!small || runs.cuts.size() < 2 || runs.cuts.size() > kPartsInOneRun ||
      whole > kLongestOneRun) {
    return std::nullopt;
  }
  if (auto run = parts_in_one_run(runs.cuts)) return OneRun{std::move(*run), false};
  return std::nullopt;
}

Status cut_parts(const EditTools& tools, EditJob& job, const ExportRequest& request,
                 const MediaInfo& source, const EditPlan& plan, PartRuns& runs, bool pieces) {
  double whole = 0, longest = 0;
  for (const double length : runs.lengths) {
    whole += length;
    longest = std::max(longest, length);
  }
  auto one = one_run_for(request, source, plan, runs, pieces);
  // One reading's progress follows the source's time line, which the parts cover end to end.
  if (one && one->one_reading) return run_ffmpeg(job, tools.ffmpeg, std::move(one->args), whole);
  if (one) return run_ffmpeg_outputs(job, tools.ffmpeg, std::move(one->args), whole, longest);
  return run_ffmpeg_together(job, tools.ffmpeg, std::move(runs.cuts), runs.lengths);
}

// The pieces converted into the parts side by side. They add nothing to the progress: the
// pieces already covered the parts.
Status convert_pieces(const EditTools& tools, EditJob& job, PartRuns& runs) {
  const std::vector<double> none(runs.lengths.size(), 0.0);
  return run_ffmpeg_together(job, tools.ffmpeg, std::move(runs.conversions), none);
}

// Every part written, holding what its stretch of the source holds (by the source's `spans`):
// the parts checked side by side, the first failure in their order the answer.
Status check_parts(const ResultCheck& check, const EditPlan& plan,
                   const std::vector<std::filesystem::path>& parts) {
  for (const auto& part : parts) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(part, ec)) return error(no_parts_error());
  }
  return run_together(
      parts.size(), core_count(), "the check stopped",
      [&](std::size_t n, std::size_t) { return check.check(parts[n], {plan.segments[n]}); });
}

// What only the save says beyond its plan: the tracks its request chose, the folder it wrote
// into, the names its parts took.
std::vector<std::string> split_notes(const SplitSave& save, const WorkFolder& folder,
                                     const EditPlan& plan, bool names_taken) {
  std::vector<std::string> own;
  if (!save.sound_only) own = save.selection.notes;
  if (folder.fallback()) own.push_back(fallback_note(folder.out_dir().string(), true));
  if (names_taken) own.push_back(taken_part_names_note());
  return result_notes(plan, std::move(own));
}

}  // namespace

Result<EditResult> export_split(const EditTools& tools, EditJob& job, const ExportRequest& request,
                                const MediaInfo& probed) {
  ZUVAN_CHECK(check_export_request(request, probed.streams));
  ZUVAN_CHECK(check_splittable(probed));
  ToolLimits limits;
  limits.cancel = &job.cancel;
  // The source's tracks are read once: where its data ends, and what each part is checked
  // against. The parts are planned as the page's plan of the split plans them; a cancel stops
  // the plan's listings.
  ZUVAN_TAKE(spans, read_track_spans(tools, request.path, probed.start, limits));
  ZUVAN_TAKE(split, plan_split(tools, probed, spans, request,
                               [&](const MediaInfo& source, const std::vector<TimeRange>& windows,
                                   ListedPackets kinds) {
                                 return list_ahead(tools, source, windows, limits, kinds);
                               }));
  const MediaInfo& source = split.source;
  const EditPlan& plan = split.plan;
  const SplitSave save = prepare_split(request, split);
  ZUVAN_CHECK(check_counted_fits(plan, save.container));
  ZUVAN_TAKE(folder, open_work_folder(job, request.path));
  const auto pieces = split_piece_container(save, source);
  auto runs = part_runs(save, source, plan, folder.work_dir(), pieces);
  // The source's packets that the parts are compared with are read beside the runs that cut
  // them, which do not need them; the reading first in the tasks' order.
  const ResultCheck check = ResultCheck::reading_ahead(tools, limits, request.path, probed.start,
                                                       spans, split_kept_tracks(save, source),
                                                       source.duration, false, plan.segments);
  ZUVAN_CHECK(run_together(2, 2, "the save stopped", [&](std::size_t task, std::size_t) -> Status {
    if (task == 0) return read_check_ahead(job, check);
    ZUVAN_CHECK(cut_parts(tools, job, request, source, plan, runs, pieces.has_value()));
    if (pieces) ZUVAN_CHECK(convert_pieces(tools, job, runs));
    return {};
  }));
  ZUVAN_CHECK(check_while_flushing(
      runs.parts, [&] { return check_parts(check, plan, runs.parts); }, part_save_error));
  ZUVAN_TAKE(delivered, deliver_split_parts(folder, runs.parts, split_file_name(request.path),
                                            save.container.ext));
  EditResult result;
  for (const auto& name : delivered.names)
    result.outputs.push_back(utf8::to_valid(name.string()));
  result.notes = split_notes(save, folder, plan, delivered.names_taken);
  return result;
}

}  // namespace zuvan
