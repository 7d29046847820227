// A sound save decided before anything runs: the one track it saves, its file type, and the
// ffmpeg arguments of its runs. Paths reach these functions in the form the tools take them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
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

// Whether a cut encodes sound of `codec` again without loss (FLAC, ALAC, PCM), so that it is
// cut to the sample and its packets are not the source's.
bool encoded_without_loss(std::string_view codec);

// How the sound of a cut is written: "copy", or the track's own codec where a cut saved in its
// own file type is encoded again without loss (encoded_without_loss), so that it is cut to the
// sample: FLAC (copied frames would keep their numbers in the source, so that the result's times
// would start where the cut did, and the header would keep the source's length), ALAC (copied
// packets hold 4096 samples each) and PCM (copied packets hold thousands of samples each). A save
// of the whole file copies.
std::string sound_codec(const StreamInfo& track, const OutputContainer& container, bool whole);

// The copying `args` changed to write the sound with `codec`: the value after their "-c".
void use_sound_codec(std::vector<std::string>& args, const std::string& codec);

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

// One piece of a several-segment sound save, in Matroska, written with `codec` (the pieces
// are copied even when mutes will re-encode the sound).
std::vector<std::string> sound_piece_args(const StreamInfo& track, const PlanSegment& segment,
                                          const std::string& codec, const std::string& source,
                                          const std::string& piece);

// The run that joins the pieces through their list, writing the sound with `codec`.
std::vector<std::string> sound_join_args(const StreamInfo& track, const OutputContainer& container,
                                         const std::string& codec,
                                         const std::optional<std::string>& filter,
                                         const std::string& list, const std::string& result);

}  // namespace zuvan
