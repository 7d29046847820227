// A video save decided before anything runs: its container and notes, the streams it keeps,
// the rotation it writes, which of four shapes of work it takes, and the ffmpeg arguments of
// each run. Paths reach these functions in the form the tools take them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "editor/model/added_subtitles.h"
#include "editor/model/edit_plan.h"
#include "editor/model/edit_records.h"
#include "editor/model/media_info.h"
#include "editor/model/output_container.h"
#include "editor/model/track_selection.h"
#include "editor/model/video_cuts.h"
#include "raw/frame_rate.h"
#include "raw/raw_kind.h"

namespace zuvan {

struct VideoSave {
  OutputContainer container;
  // What the save's own choices make of it (the file type, the tracks); its result says them
  // after the plan's notes (result_notes).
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
// check with its refusal, and the track selection, with the notes these choices make.
Result<VideoSave> prepare_video_save(const ExportRequest& request, const MediaInfo& media,
                                     const EditPlan& plan);

// A video whose packets have no presentation times (an AVI file's with B-frames, see
// VideoCut's counted) is cut by counting its packets, which only a file type that times its
// pictures by their places (AVI) can take: "This video's pictures have no times of their own
// (an AVI file with B-frames), so a cut of it can only be saved as AVI."
Status check_counted_fits(const EditPlan& plan, const OutputContainer& container);

// Added subtitle files need a file type that holds text subtitles.
Status check_subtitles_fit(const OutputContainer& container, std::size_t added);

// Whether a subtitle track of the source is written in another codec than its own.
bool converts_subtitles(const TrackSelection& selection);

enum class VideoShape { RawConversion, WholeFile, OneSegment, Pieces };

// A cut goes through pieces when it keeps several segments, when a mute lands in the result,
// and when a subtitle track of the source is converted for the result (a cut can hold a
// subtitle track's cues to its stretch only while it copies them).
VideoShape video_shape(const MediaInfo& media, const EditPlan& plan, const VideoSave& save);

// The first key frame after `start`, if any.
std::optional<double> next_key_frame(const std::vector<double>& key_frames, double start);

// The input seek of a cut that starts at the key frame `start`: half-way to the next key frame
// (at most 0.05 s on), plus the shift of B-frame video where seeks go by decoding times
// (FormatTraits).
double cut_start_time(double start, std::optional<double> next_key, const MediaInfo& media);

// One kept stretch as a run copies it.
struct CutStretch {
  double start = 0;  // the segment's start, which becomes 0 of what the run writes
  double seek = 0;   // where the source is opened
  double end = 0;
  VideoCut video;  // the video's own cut where it is stored out of order
  // The source is opened before the segment's key frame: the video's packets before it are
  // left out.
  bool before_key_frame = false;
  // Every packet of the source holds its decoding time (its format's traits say so), which a
  // cut can hold each stream to its own end by.
  bool decoding_times = false;
};

// Segment `n` of the plan: the source opened just after the segment's key frame, which makes
// ffmpeg start at that key frame in MP4-family and Matroska files (they index their key
// frames); in other files, whose seeks can land after it, and where there is no video to
// copy, up to 5 s early.
CutStretch cut_stretch(const MediaInfo& media, const EditPlan& plan, std::size_t n);

// The inputs and output options that copy `stretch` of the source with `tracks` into
// `container`, all on a time line that starts at the stretch's start: each stream is held to
// the stretch (the video to its packets, the sound to the packets that start in it, the
// subtitle cues clipped to it), and the added files, already cut, are inputs after the
// source's. Everything but the output's path.
std::vector<std::string> cut_args(const TrackSelection& tracks,
                                  const std::vector<StreamInfo>& streams,
                                  const OutputContainer& container, const std::string& source,
                                  const CutStretch& stretch,
                                  const std::vector<AddedSubtitle>& added);

// "-metadata:s:v:0" "rotate=R" (R anticlockwise) for an MP4-family result with video whose
// rotation is set or changed; an output option, placed before the output's path.
std::vector<std::string> rotation_args(const VideoSave& save, const ExportRequest& request);

// `args` with the source's source_input_args before each input of `source`.
std::vector<std::string> with_source_input_args(std::vector<std::string> args,
                                                const MediaInfo& media, const std::string& source);

std::vector<std::string> raw_conversion_args(RawKind kind, FrameRate rate,
                                             const std::string& source, const std::string& result);

std::vector<std::string> whole_file_args(const VideoSave& save, const ExportRequest& request,
                                         const MediaInfo& media, const std::string& source,
                                         const std::vector<AddedSubtitle>& added,
                                         const std::string& result);

// One kept segment cut out into the result, the added subtitles given as their copies cut
// for this segment.
std::vector<std::string> one_segment_args(const VideoSave& save, const ExportRequest& request,
                                          const MediaInfo& media, const std::string& source,
                                          const CutStretch& stretch,
                                          const std::vector<AddedSubtitle>& added,
                                          const std::string& result);

// One piece of a several-segment save (a Matroska piece of HEVC video holds no checksums).
std::vector<std::string> piece_args(const VideoSave& save, const MediaInfo& media,
                                    const std::string& source, const CutStretch& stretch,
                                    const std::vector<AddedSubtitle>& added,
                                    const std::string& piece);

// The `list` of pieces_join_args that has the join read its list on its standard input, handed
// to it once the pieces are written: the list names each piece by its whole path.
inline constexpr std::string_view kListOnInput = "pipe:0";

// The run that joins the pieces through their ffconcat list (its path, or kListOnInput),
// re-encoding the sound through `filter` when one is given; the attachments come from
// `source`.
std::vector<std::string> pieces_join_args(const VideoSave& save, const ExportRequest& request,
                                          const MediaInfo& media, const std::string& source,
                                          const std::vector<AddedSubtitle>& added,
                                          const std::string& list,
                                          const std::optional<std::string>& filter,
                                          const std::string& result);

// One piece copied whole into the result's file type, its subtitle tracks converted as the
// join of pieces converts them (the piece already holds them to its stretch); the attachments
// come from `source`.
std::vector<std::string> piece_conversion_args(const VideoSave& save, const MediaInfo& media,
                                               const std::string& source, const std::string& piece,
                                               const std::string& result);

}  // namespace zuvan
