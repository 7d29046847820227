// A sound save decided before anything runs: the one track it saves, its file type, and the
// ffmpeg arguments of its runs. Paths reach these functions in the form the tools take them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "editor/model/edit_plan.h"
#include "editor/model/edit_records.h"
#include "editor/model/media_info.h"
#include "editor/model/output_container.h"

namespace zuvan {

// The chosen sound track: the stream `audioStream` names when the file has it (refused when
// it is no sound), else the first sound stream that is no cover picture. Failure: "This video
// has no sound to save."
Result<StreamInfo> sound_track(const ExportRequest& request,
                               const std::vector<StreamInfo>& streams);

// M4A when re-encoded sound (a mute that lands in the result) is written, else the codec's own
// file type.
OutputContainer sound_container(const StreamInfo& track, bool reencoded);

// How far before a cut at `start` the source is opened, so that the cut itself is exact: at
// most 5 s.
double sound_preroll(double start);

// "-ss" start "-t" length.
std::vector<std::string> cut_time_args(double start, double length);

// The one run of a whole plan or one kept segment; `result_mutes` on the result's time line.
std::vector<std::string> sound_run_args(const StreamInfo& track, const OutputContainer& container,
                                        const EditPlan& plan,
                                        const std::vector<TimeRange>& result_mutes,
                                        const std::string& source, const std::string& result);

// One piece of a several-segment sound save: always copied, in Matroska.
std::vector<std::string> sound_piece_args(const StreamInfo& track, const PlanSegment& segment,
                                          const std::string& source, const std::string& piece);

// The run that joins the pieces through their list.
std::vector<std::string> sound_join_args(const StreamInfo& track, const OutputContainer& container,
                                         const std::optional<std::string>& filter,
                                         const std::string& list, const std::string& result);

}  // namespace zuvan
