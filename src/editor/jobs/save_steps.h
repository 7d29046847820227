// Steps the video and sound saves share: the pieces of a several-segment save with their
// measured lengths and ffconcat list, and the final move of the result.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "editor/jobs/edit_job.h"
#include "editor/jobs/work_folder.h"
#include "editor/model/edit_plan.h"
#include "editor/model/edit_records.h"
#include "editor/run/edit_tools.h"

namespace zuvan {

struct Pieces {
  std::vector<std::filesystem::path> paths;  // the pieces, in order
  std::vector<double> lengths;               // each piece's length in the joined result
  std::filesystem::path list;                // "pieces.ffconcat"
};

// How the pieces are laid end to end: at the lengths of their segments (the list gives each
// piece its time line from 0 and that length), or each as long as ffprobe measures it.
enum class PieceLengths { Planned, Measured };

// The arguments of the run that writes piece `n` of `segment` to `piece` (in the tools' form).
using PieceArgs = std::function<Result<std::vector<std::string>>(
    std::size_t n, const PlanSegment& segment, const std::string& piece)>;

// One ffmpeg run for each kept segment, writing "piece-{n}.{ext}" in the work folder, the runs
// side by side (run_ffmpeg_together); then, when so asked, the pieces measured side by side
// (as many at once as there are cores), and the list of them.
Result<Pieces> write_pieces(const EditTools& tools, EditJob& job, const WorkFolder& folder,
                            const EditPlan& plan, std::string_view ext, PieceLengths lengths,
                            const PieceArgs& args);

// Moves the work result beside the source (or into the fallback folder) as "{stem} ({label})"
// with the first free number, and gives what the save made.
Result<EditResult> finish_save(const WorkFolder& folder, const std::filesystem::path& result,
                               std::string_view source_path, std::string_view label,
                               std::string_view ext, std::vector<std::string> notes);

}  // namespace zuvan
