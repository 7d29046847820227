// The split of a video into parts at chosen points: where the parts begin, and the ffmpeg
// command line that writes each of them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "editor/model/edit_plan.h"
#include "editor/model/edit_records.h"
#include "editor/model/media_info.h"
#include "editor/model/output_container.h"
#include "editor/model/track_selection.h"
#include "editor/model/video_save.h"

namespace zuvan {

// The points (seconds, ascending) at which the request splits a video of `duration` seconds:
// every `split_every` seconds when given, else the finite `split_at` values. Points closer
// than 1 s to either end or to the point before are dropped. Failures: "Parts must be at
// least 10 seconds long.", "That would make more than 500 parts.", "Add at least one split
// point inside the video."
Result<std::vector<double>> plan_split_points(const ExportRequest& request, double duration);

// A raw stream is never split: "Convert this raw stream to MP4 first; then it can be split."
// Nor is a video whose first part would show the pictures it hides (late_hidden_video_refusal).
// Its length is not known (0), so this comes before plan_split_points, whose sentence about the
// points would not say what to do.
Status check_splittable(const MediaInfo& source);

// A split keeps only sound when the file has no picture but has sound.
bool sound_only_split(const MediaInfo& source);

// What the runs of a split need beside the parts.
struct SplitSave {
  std::string source;  // the source in the tool's form
  std::vector<double> points;
  bool sound_only = false;
  OutputContainer container;
  TrackSelection selection;
};

// The source's tracks each part holds: the selection's, only its sound in a sound-only split.
std::vector<KeptStream> split_kept_tracks(const SplitSave& save, const MediaInfo& source);

// The stretches of a video's packets that plan_split_parts lists first, one around each point
// (from a little before it to as far after it as a key frame is looked for); none when the
// source has no real video stream or the windows would hold as much as the whole file, which
// is then listed once instead.
std::vector<TimeRange> split_point_windows(const MediaInfo& source,
                                           const std::vector<double>& points);

// The packets plan_split_parts needs listed: a video stored in the order it is shown is split
// at key frames alone; one stored out of order needs all its packets for its cuts.
ListedPackets split_listing(const MediaInfo& source);

// The parts of a split as the segments of a plan (with their key frames and, for a video
// stored out of order, their cuts): from 0 to the first boundary, from each boundary to the
// next, and from the last to the end. A video's boundaries are the first key frames at or
// after the points (points that find the same key frame make one boundary, and one after the
// last key frame none); sound is split at the points themselves. Its notes say every track,
// picture and point that makes no part of the result, and why, and what reading the source
// `found`.
Result<EditPlan> plan_split_parts(const MediaInfo& source, const std::vector<double>& points,
                                  const PacketSource& packets, const SourceFindings& found = {});

// The run that writes one part, the stretch of the source it holds, to `part`: the kept
// tracks (every sound track when the split is sound-only) copied as a cut copies them, FLAC
// sound saved as FLAC encoded again as a sound save does.
std::vector<std::string> split_part_args(const SplitSave& save, const MediaInfo& source,
                                         const CutStretch& stretch, const std::string& part);

// The runs `parts` (each its inputs, then its one output) as one run of ffmpeg that writes
// every output, each from inputs of its own with the same options: what each run's outputs
// name by input number ("-map", "-map_metadata", "-map_chapters") is moved past the inputs of
// the runs before it. The outputs are the files the runs write, packet for packet, for one
// start of the tool instead of one each. None when a run joins its inputs in a filter graph,
// whose input names are not moved.
std::optional<std::vector<std::string>> parts_in_one_run(
    const std::vector<std::vector<std::string>>& parts);

// The runs `parts` (each as split_part_args makes it, the source opened just after the part's
// key frame and its time line moved to start there) as one run of ffmpeg that reads the source
// once and writes the parts in turn: the source opened as the first part opens it, and every
// later part taken from the packets read, from its start on (an output option, which moves its
// time line by as much). The parts are the files the runs write, byte for byte, where the
// packets that the runs and the one reading leave out before each start are the same and
// both move their times alike: an MP4-family source (its demuxer seeks each stream to its
// own packet at or before the seek), video stored in the order it is shown whose parts start
// at key frames decoded when shown, only that video (no cover picture) and sound kept, and each
// part's start a whole number of ticks of every kept stream's time base (times compared in
// microseconds then round alike). A last output, to no file, takes one stream's packets as
// they are read, so that the run's progress follows the source to its end. None otherwise.
std::optional<std::vector<std::string>> parts_from_one_reading(
    const MediaInfo& source, const EditPlan& plan,
    const std::vector<std::vector<std::string>>& parts);

// The file type of the pieces when each part is written in two runs, which a split whose
// subtitle tracks change codec needs: the stretch cut into a piece that copies them (only a
// copy holds their cues to the stretch), then the piece converted into the part. None when
// one run writes the part.
std::optional<OutputContainer> split_piece_container(const SplitSave& save,
                                                     const MediaInfo& source);

// The first run of a part written in two: its stretch into `piece`.
std::vector<std::string> split_piece_args(const SplitSave& save, const MediaInfo& source,
                                          const CutStretch& stretch, const std::string& piece);

// The second run: `piece` converted into `part`.
std::vector<std::string> split_conversion_args(const SplitSave& save, const MediaInfo& source,
                                               const std::string& piece, const std::string& part);

// Said when points find the key frame that starts the part of a point before them: there are
// fewer parts.
std::string shared_key_frame_note();

// Said when no key frame after `point`, the first such point, starts a part: there are fewer
// parts.
std::string no_later_key_frame_note(double point);

// Said when other files took the parts' first names while the parts were being named.
std::string taken_part_names_note();

// The failure of a split whose parts' names other files kept taking.
std::string taken_part_names_error();

// Said when pictures before split points were left out (EditPlan's left_out).
std::string left_out_pictures_note();

// The failure of a split whose run reported success but wrote no part.
std::string no_parts_error();

}  // namespace zuvan
