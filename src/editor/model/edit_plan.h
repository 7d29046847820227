// Planning a cut: the user's marked stretches become the stretches of the file to keep, each
// moved to a key frame so that the video can be copied without re-encoding, the stretches to
// silence, and the length of the result. Times are seconds on the file's own time line.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_record.h"
#include "core/json_writer.h"
#include "core/result.h"
#include "editor/model/edit_records.h"
#include "editor/model/edit_times.h"
#include "editor/model/media_info.h"
#include "editor/model/video_cuts.h"

namespace zuvan {

struct TimeRange {
  double start = 0;
  double end = 0;

  friend bool operator==(const TimeRange&, const TimeRange&) = default;
};

// When the packets that a source can't give whole are decoded, in seconds on the file's own time
// line, each list in time order: the first real video track's, and every sound track's; and the
// stretches where the source's data is missing (the packets of all its tracks stop there and go
// on later), in order.
struct DamagedEntries {
  std::vector<double> pictures;
  std::vector<double> sound;
  std::vector<TimeRange> missing;

  friend bool operator==(const DamagedEntries&, const DamagedEntries&) = default;
};

// What reading the source found beyond its probe, which the plan's notes say: the length it
// states where its data ends before it (the plan's source then lasts as far as its data), and
// what its index can't give whole.
struct SourceFindings {
  std::optional<double> stated_length;
  DamagedEntries damaged;
};

// One stretch to copy: from `start` (a key frame, or 0) to `end`, asked to start at `wanted`.
struct PlanSegment {
  double start = 0;
  double end = 0;
  double wanted = 0;

  friend bool operator==(const PlanSegment&, const PlanSegment&) = default;
};

struct EditPlan {
  std::vector<PlanSegment> segments;  // in time order, not overlapping
  std::vector<TimeRange> mutes;       // merged, not clipped to the segments
  std::vector<double> key_frames;     // the key frames the snapping used; not sent to the page
  double duration = 0;                // the file's
  double output_duration = 0;         // the sum of the segments' lengths
  bool whole = false;                 // one segment over the whole file
  // How each segment's video is cut, one for each segment of a video stored out of order
  // (B-frames); empty otherwise. Not sent to the page.
  std::vector<VideoCut> cuts = {};
  // Of a split: every part's video starts at a key frame decoded at the time it is shown (its
  // decoding time is its showing time). Not sent to the page.
  bool starts_decoded_when_shown = false;
  // Pictures before the segments' ends that no segment can keep by copying: a split's parts
  // that end at an open GOP's key frame lose the pictures shown before it that are decoded
  // from it; of a cut, the stretches left out or started at a later key frame because they
  // could not be joined by copying (open GOPs). Not sent to the page.
  std::size_t left_out = 0;
  // What the user should know of the plan before saving it (a source whose data ends before
  // its stated length, tracks a save leaves out, what its key frames and joins make of the
  // cuts); a save says them again with its result (result_notes).
  std::vector<std::string> notes = {};
};

// The stretch of one marked op within [0, duration], its ends in either order; none when an
// end is not finite or the stretch is no longer than half a millisecond.
std::optional<TimeRange> op_range(const EditOp& op, double duration);

// Sorted by start; a range that starts within half a millisecond of the end of the one
// before is joined to it.
std::vector<TimeRange> merge_ranges(std::vector<TimeRange> ranges);

// The first stage of planning, shared with the page: the kept ops merged (or the whole file
// when none counts), every removed stretch taken out, and the parts under 0.1 s dropped.
std::vector<TimeRange> kept_parts(const std::vector<EditOp>& ops, double duration);
// The muted stretches, merged.
std::vector<TimeRange> muted_parts(const std::vector<EditOp>& ops, double duration);

// Moves each part's start to a key frame: the first part back (growing), later parts forward
// (shrinking), else back but not into the part before; parts left under 0.1 s are dropped. The
// key frames are sorted, as key_frames_of gives them.
std::vector<PlanSegment> snap_to_key_frames(const std::vector<TimeRange>& parts,
                                            const std::vector<double>& key_frames);

// The packets of the real video stream in [from, to], in the file's order.
using PacketSource = std::function<Result<SharedPackets>(double from, double to)>;

// The packets listed for one window.
struct ListedWindow {
  double from = 0;
  double to = 0;
  SharedPackets packets;
};

// The whole plan. Key frames are asked for in windows of 30 s around each cut, and for the
// whole file only when a window leaves a part without a usable key frame. Sound-only plans and
// files without a real video stream cut exactly where asked. For a video stored out of order
// (B-frames) the windows reach 1 s past their part's end, and each segment's end moves back to
// where the copy can end before the first picture that follows (VideoCut), and further where
// a join onto the segment after it goes on counting the pictures' order (an H.264 key frame
// that is no IDR: counts_on_across_join, CleanEnds::ordered_end).
// Its notes are every sentence of the plan, those of what reading the source `found` included.
Result<EditPlan> plan_cuts(const MediaInfo& info, const std::vector<EditOp>& ops, bool sound_only,
                           const PacketSource& packets, const SourceFindings& found = {});

// The windows that plan_cuts asks `packets` for first, in the order it asks for them (one for
// each kept part that does not start the file, 30 s around its start), then the whole file where
// those hold all of it (the plan asks for it where a window leaves a part without a key frame):
// what a packet source can list together before the plan starts. None where the plan lists no
// packets.
std::vector<TimeRange> first_windows(const MediaInfo& info, const std::vector<EditOp>& ops,
                                     bool sound_only);

// The segments of a video stored out of order as they are cut, and the cut of each.
struct VideoCutPlan {
  std::vector<PlanSegment> segments;
  std::vector<VideoCut> cuts;
};

// What becomes of the segments of plan_video_cuts: files of their own (a split's parts), or
// pieces joined into one video by a join that takes the result's tracks from the first piece,
// which holds a track without packets (Matroska's) or leaves it out (MP4's).
enum class SegmentJoin { None, KeepsEmptyTracks, DropsEmptyTracks };

// The cuts of a video stored out of order for `segments` of a file of `duration` seconds,
// from the windows already listed, and a listing around each end that is not the file's and
// that no window holds. Ends move back where the copy must stop earlier, and, when the
// segments are joined into one video, where the next segment's key frame must follow in the
// order pictures are shown (CleanEnds::ordered_end); where no end allows that, the next segment
// starts at a later key frame of its own, or the segment is left out. So is a joined segment
// too short for any end that stops after whole pictures, and a first segment without a picture
// (the picture begins after it) where the join drops empty tracks.
Result<VideoCutPlan> plan_video_cuts(const std::vector<PlanSegment>& segments, double duration,
                                     const std::vector<ListedWindow>& listed,
                                     const PacketSource& packets, SegmentJoin join);

// The note of a plan that cuts sound of `codec` whose cuts can't be set to the sample when it
// is copied (Opus, MP3, Vorbis: stream copy with FFmpeg 5.1 can't set their start trims), with
// how far off they may be; none for other codecs.
std::optional<std::string> packet_cut_note(std::string_view codec);

// Adds to `notes` the packet_cut_note of each sound track of `info` that has one and that
// `notes` does not hold yet: of a plan that cuts the file (a cut, or a split into parts).
void add_packet_cut_notes(const MediaInfo& info, std::vector<std::string>& notes);

// The refusal of a save that copies the start of a video that starts late and hides pictures
// before it (MediaInfo's late_hidden_video): the copy would show the hidden pictures. None for
// any other file.
std::optional<std::string> late_hidden_video_refusal(const MediaInfo& info);

// The refusal of every save of an MPEG transport or program stream whose clock jumps back
// part-way through (recordings put one after another): the demuxer takes the jump for the
// wrap of its 33-bit clock and reads the file as more than half a day long, longer than a
// file of one clock can be. None for any other file.
std::optional<std::string> clock_jump_refusal(const MediaInfo& info);

// The note of a plan that keeps a video from the first key frame of a capture cut part-way
// through a group of pictures (MediaInfo's whole_from), `key` seconds in, instead of from the
// file's start.
std::string cut_off_start_note(double key);

// A time as the editor writes it, to the nearest tenth of a second: m:ss.t, or h:mm:ss.t from
// an hour on or when `long_form`; 0 for anything not above 0.
std::string edit_time_text(double seconds, bool long_form);

// One note for each segment whose start the plan moved to a key frame, by 0.05 s or more:
// "The part from 0:12.0 starts at 0:10.5: 1.5 s more is kept (the nearest key frame).", its
// times in the long form for a file of an hour or more.
std::vector<std::string> moved_start_notes(const EditPlan& plan);

// The note of a cut that leaves out `seconds` of parts that no key frame can start (each key
// frame before them lies in the part before, as in a video that refreshes its pictures
// gradually).
std::string unstartable_note(double seconds);

// The note of a cut whose joins left out `seconds` of its stretches as they were moved to key
// frames, said where a stretch was left out or started later to be joined.
std::string left_out_note(double seconds);

// The refusal of a raw stream's save that asks for any change.
std::string raw_change_error();

// The notes of a save's result: its plan's, which the page showed before the save, then `own`,
// what only the save itself decides and no plan can say (the file type and tracks its request
// chose, the folder it wrote into, the names its parts took). Nothing the save leaves out of
// its source is said here that the plan did not say.
std::vector<std::string> result_notes(const EditPlan& plan, std::vector<std::string> own);

// The answer of `edit_plan` and of `edit_split_plan` (whose segments are the parts): segments,
// mutes as [from, to] pairs, duration, outputDuration, whole, notes.
void write_edit_plan(json::Writer& out, const EditPlan& plan);

// The keys of EditPlan and PlanSegment (its mutes are written as pairs), for the native side's
// report.
std::vector<json::RecordKeys> edit_plan_record_keys();

}  // namespace zuvan
