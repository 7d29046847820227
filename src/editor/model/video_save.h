// A video save decided before anything runs: its container and notes, the streams it keeps,
// the rotation it writes, which of four shapes of work it takes, and the ffmpeg arguments of
// each run. Paths reach these functions in the form the tools take them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "editor/model/added_subtitles.h"
#include "editor/model/edit_plan.h"
#include "editor/model/edit_records.h"
#include "editor/model/media_info.h"
#include "editor/model/output_container.h"
#include "editor/model/track_selection.h"
#include "raw/frame_rate.h"
#include "raw/raw_kind.h"

namespace zuvan {

struct VideoSave {
  OutputContainer container;
  std::vector<std::string> notes;
  bool has_video = false;  // a real video stream
  int total_rotation = 0;  // clockwise degrees the result shows: the source's plus the request's
  TrackSelection selection;
  // The muted stretches that land in the result, on its time line by the planned lengths. The
  // sound is re-encoded only when there is one.
  std::vector<TimeRange> result_mutes;
  std::size_t kept_subtitles = 0;  // the output subtitle index of the first added file
};

// The checks and choices before the work folder exists: the request's checks, the container
// (MP4 for rotation and for a raw stream, Matroska when re-encoded sound needs it), the copy
// check with its refusal, and the track selection.
Result<VideoSave> prepare_video_save(const ExportRequest& request, const MediaInfo& media,
                                     const EditPlan& plan);

// Added subtitle files need a file type that holds text subtitles.
Status check_subtitles_fit(const OutputContainer& container, std::size_t added);

enum class VideoShape { RawConversion, WholeFile, OneSegment, Pieces };

VideoShape video_shape(const MediaInfo& media, const EditPlan& plan, const VideoSave& save);

// The first key frame after `start`, if any.
std::optional<double> next_key_frame(const std::vector<double>& key_frames, double start);

// The input seek of a cut that starts at the key frame `start`: half-way to the next key frame
// (at most 0.05 s on), plus the shift of B-frame video outside MOV and MXF files.
double cut_start_time(double start, std::optional<double> next_key, const MediaInfo& media);

// "-metadata:s:v:0" "rotate=R" (R anticlockwise) for an MP4-family result with video whose
// rotation is set or changed; an output option, placed before the output's path.
std::vector<std::string> rotation_args(const VideoSave& save, const ExportRequest& request);

std::vector<std::string> raw_conversion_args(RawKind kind, FrameRate rate,
                                             const std::string& source, const std::string& result);

std::vector<std::string> whole_file_args(const VideoSave& save, const ExportRequest& request,
                                         const MediaInfo& media, const std::string& source,
                                         const std::vector<AddedSubtitle>& added,
                                         const std::string& result);

// One kept segment cut out: the source read from `seek` to `end`, the added subtitles given as
// their copies cut for this segment.
std::vector<std::string> one_segment_args(const VideoSave& save, const ExportRequest& request,
                                          const MediaInfo& media, const std::string& source,
                                          double seek, double end,
                                          const std::vector<AddedSubtitle>& added,
                                          const std::string& result);

// One Matroska piece of a several-segment save.
std::vector<std::string> piece_args(const VideoSave& save, const MediaInfo& media,
                                    const std::string& source, double seek, double end,
                                    const std::vector<AddedSubtitle>& added,
                                    const std::string& piece);

// The run that joins the pieces through their ffconcat list, re-encoding the sound through
// `filter` when one is given.
std::vector<std::string> pieces_join_args(const VideoSave& save, const ExportRequest& request,
                                          const MediaInfo& media,
                                          const std::vector<AddedSubtitle>& added,
                                          const std::string& list,
                                          const std::optional<std::string>& filter,
                                          const std::string& result);

}  // namespace zuvan
