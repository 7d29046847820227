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
#include "core/unique_fd.h"
#include "editor/jobs/edit_job.h"
#include "editor/jobs/work_folder.h"
#include "editor/model/edit_plan.h"
#include "editor/model/edit_records.h"
#include "editor/run/edit_tools.h"
#include "editor/run/result_check.h"

namespace zuvan {

struct Pieces {
  std::vector<std::filesystem::path> paths;  // the pieces, in order
  std::vector<double> lengths;               // each piece's length in the joined result
  std::filesystem::path list;                // "pieces.ffconcat"
  std::string listed;                        // what the list holds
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

// Whether a join may start beside the runs that cut its pieces and wait there for its list:
// where the program runs more tools at once than the pieces take (tools_at_once), so that the
// waiting join never keeps a piece from its turn.
bool join_starts_first();

// The list of a join that starts before its pieces are written: the join reads it on its
// standard input (tool_end) and is sent it once they are. A list closed unsent (a failed cut)
// reaches the join empty, and the join fails; a join that ended first takes nothing in.
class ListChannel {
 public:
  static Result<ListChannel> open();

  int tool_end() const { return tool_.get(); }
  // Sends `list` and closes the sending end; what the join no longer reads is dropped.
  void send(std::string_view list);
  void close_unsent() { ours_.reset(); }
  // Once the join has ended: a send still under way then ends too.
  void close_tool_end() { tool_.reset(); }

 private:
  UniqueFd ours_;
  UniqueFd tool_;
};

// Fails where a piece is no longer in the work folder: "The editing tool stopped: {piece's
// path}: {the system's words for a file that is not there}", as the tool says it.
Status pieces_in_place(const Pieces& pieces);

// The check's reading ahead of the job's source (ResultCheck::read_ahead), beside the tool's
// runs: a source that changed on the way fails it in the words of check_sources.
Status read_check_ahead(const EditJob& job, const ResultCheck& check);

// The check of the files a save wrote (`check`) and their flush to the disk, side by side: the
// flush writes back what the tool wrote while the check reads it again from memory, so that
// the flush before each file takes its name finds nothing left to write. The check's failure
// comes first; a flush that fails, `failed_flush` of the system's words (the first flush to
// meet a write error is the one the system tells).
Status check_while_flushing(const std::vector<std::filesystem::path>& files,
                            const std::function<Status()>& check,
                            std::string (*failed_flush)(std::string_view));

// Moves the work result beside the source (or into the fallback folder) as "{stem} ({label})"
// with the first free number, and gives what the save made.
Result<EditResult> finish_save(const WorkFolder& folder, const std::filesystem::path& result,
                               std::string_view source_path, std::string_view label,
                               std::string_view ext, std::vector<std::string> notes);

}  // namespace zuvan
