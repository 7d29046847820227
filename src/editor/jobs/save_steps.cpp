#include "editor/jobs/save_steps.h"

#include "core/files.h"
#include "core/numbers.h"
#include "core/run_together.h"
#include "core/utf8.h"
#include "editor/jobs/ffmpeg_run.h"
#include "editor/model/output_names.h"
#include "editor/run/ffprobe_run.h"
#include "editor/run/media_probe.h"

namespace zuvan {

Result<Pieces> write_pieces(const EditTools& tools, EditJob& job, const WorkFolder& folder,
                            const EditPlan& plan, std::string_view ext, PieceLengths lengths,
                            const PieceArgs& args) {
  Pieces pieces;
  std::vector<std::string> paths;
  std::vector<std::vector<std::string>> runs;
  std::vector<double> spans;
  for (std::size_t n = 0; n < plan.segments.size(); ++n) {
    const auto& segment = plan.segments[n];
    const auto piece = folder.work_dir() /
                       ("piece-" + numbers::integer(std::uint64_t{n}) + "." + std::string(ext));
    ZUVAN_TAKE(piece_args, args(n, segment, tool_path_argument(piece.string())));
    runs.push_back(std::move(piece_args));
    spans.push_back(segment.end - segment.start);
    paths.push_back(piece.string());
    pieces.paths.push_back(piece);
  }
  // Each piece reads its own stretch and writes its own file: they are cut side by side.
  ZUVAN_CHECK(run_ffmpeg_together(job, tools.ffmpeg, std::move(runs), spans));
  if (lengths == PieceLengths::Measured) {
    // The pieces are measured side by side too.
    ZUVAN_TAKE(measured, collect_together<double>(paths.size(), core_count(), "the measure stopped",
                                                  [&](std::size_t n, std::size_t) {
                                                    return probe_media(tools.ffprobe, paths[n]);
                                                  }));
    pieces.lengths = std::move(measured);
  } else {
    pieces.lengths = spans;
  }
  pieces.list = folder.work_dir() / "pieces.ffconcat";
  const std::string list = lengths == PieceLengths::Planned ? ffconcat_list(paths, pieces.lengths)
                                                            : ffconcat_list(paths);
  ZUVAN_CHECK(write_new_file(pieces.list, list, 0600));
  return pieces;
}

Result<EditResult> finish_save(const WorkFolder& folder, const std::filesystem::path& result,
                               std::string_view source_path, std::string_view label,
                               std::string_view ext, std::vector<std::string> notes) {
  ZUVAN_TAKE(final,
             save_result(result, folder.out_dir(), split_file_name(source_path), label, ext));
  return EditResult{{utf8::to_valid(final.string())}, std::move(notes)};
}

}  // namespace zuvan
