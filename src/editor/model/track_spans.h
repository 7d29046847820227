// Where the moving-picture and sound tracks of a file begin and end, and what a save plans for
// the tracks of its result: the check of a result against its plan before it takes its name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "editor/model/edit_plan.h"
#include "editor/model/media_info.h"
#include "editor/model/packet_match.h"
#include "editor/model/track_selection.h"

namespace zuvan {

// One moving-picture or sound track of a file as its packets give it, in seconds on the file's
// own time line (its start taken off); packets the file hides are left out.
struct TrackSpan {
  std::uint64_t index = 0;  // the stream's index
  StreamKind kind = StreamKind::Video;
  std::optional<double> first;  // the first timestamp; none when the track holds no packet
  double end = 0;               // where its last packet ends
  // The longest packet seen (a packet without a length lasts until the next one).
  double longest = 0;

  // Where the file's index says the track ends, where it says so.
  std::optional<double> stated_end = std::nullopt;

  double length() const { return first ? end - *first : 0.0; }

  friend bool operator==(const TrackSpan&, const TrackSpan&) = default;
};

// The spans of the tracks of `file`, in its order, from the packets read of them: each begins
// at its earliest packet and ends where its last one ends (a packet without a length lasts the
// track's shortest step between two times). ffmpeg's mpeg4 video (Xvid, DivX) that the file
// gives no presentation times (an AVI's) shows its pictures one after the other from its
// first: the decoding times it passes over after its first packet (the empty places an
// encoder's delay leaves) hold no picture, and are taken off its ends.
std::vector<TrackSpan> spans_of_packets(const FilePackets& file);

// What a save plans for one track of its result, in the result's order.
struct PlannedTrack {
  StreamKind kind = StreamKind::Video;
  double length = 0;  // seconds

  friend bool operator==(const PlannedTrack&, const PlannedTrack&) = default;
};

// Where the data of `source` ends when it stops well before the end its index states (a
// download cut off): the end of its longest track, when that falls short of the latest stated
// end; none otherwise.
std::optional<double> early_data_end(const std::vector<TrackSpan>& source);

// The note of a plan of a source whose data ends at `end` seconds of the `stated` ones.
std::string early_end_note(double end, double stated);

// The refusal of a split of a source whose data ends at `end`, before the `stated` length it
// says it lasts, and before every split point that lies within that length.
std::string early_end_split_error(double end, double stated);

// The notes of a plan of `segments` (in time order, apart) of a source whose index has
// `damaged` entries: how many of them the kept parts hold (the pictures' unless `sound_only`),
// and where the kept parts meet data that is missing; none for none.
std::vector<std::string> damaged_source_notes(const DamagedEntries& damaged,
                                              const std::vector<PlanSegment>& segments,
                                              bool sound_only);

// The tracks of a result that copies `segments` (on the source's time line) of the source's
// tracks `kept` (in the result's order; other kinds left out): each as long as the segments
// hold of it where it has data in the source (a track that ends before a stretch has nothing
// of it; one without any packet that can be read counts whole, which no result meets). Where
// the plan took the source to last past its data (`planned_end`, a plan made
// without reading it), a track whose data ends early counts as far as its index says, up to
// that end: such a plan is not met.
std::vector<PlannedTrack> planned_tracks(const std::vector<TrackSpan>& source,
                                         const std::vector<KeptStream>& kept,
                                         const std::vector<PlanSegment>& segments,
                                         double planned_end);

// The tracks of a join of files laid one after the other at their lengths (`durations`): each
// track of the first file's kinds from where it begins in the first file to where it ends in
// the last. `inputs` holds each file's spans.
std::vector<PlannedTrack> planned_join_tracks(const std::vector<std::vector<TrackSpan>>& inputs,
                                              const std::vector<double>& durations);

// Compares a result's tracks with the plan of `stretches` laid end to end, kind by kind in
// order: each planned track is there and lasts its planned length within a frame or a sound
// packet (the longest packet of the result's tracks) at either end of each stretch, and 2 ms.
// A planned track shorter than that may be missing. Fails with the damaged file's sentence.
Status check_against_plan(const std::vector<PlannedTrack>& planned,
                          const std::vector<TrackSpan>& result, std::size_t stretches);

}  // namespace zuvan
