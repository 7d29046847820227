// The split of a video into parts at chosen points: where the parts begin, and the ffmpeg
// command line that writes them with the segment muxer.
#pragma once

#include <string>
#include <vector>

#include "core/result.h"
#include "editor/model/edit_records.h"
#include "editor/model/media_info.h"
#include "editor/model/output_container.h"
#include "editor/model/track_selection.h"

namespace zuvan {

// The points (seconds, ascending) at which the request splits a video of `duration` seconds:
// every `split_every` seconds when given, else the finite `split_at` values. Points closer
// than 1 s to either end or to the point before are dropped. Failures: "Parts must be at
// least 10 seconds long.", "That would make more than 500 parts.", "Add at least one split
// point inside the video."
Result<std::vector<double>> plan_split_points(const ExportRequest& request, double duration);

// A split keeps only sound when the file has no picture but has sound.
bool sound_only_split(const MediaInfo& source);

// What the split command line needs beside the source.
struct SplitSave {
  std::string source;   // the source in the tool's form
  std::string pattern;  // the parts' output pattern, in the tool's form
  std::vector<double> points;
  bool sound_only = false;
  OutputContainer container;
  TrackSelection selection;
};

// The arguments after ffmpeg's fixed prefix: the source, its streams copied (without the
// single-file muxer and its fast start), then the segment muxer cutting at the points and
// restarting each part's times at 0.
std::vector<std::string> split_args(const SplitSave& save, const std::vector<StreamInfo>& streams);

// Said when the tool made no more parts than there were points.
std::string fewer_parts_note();

// The failure of a split whose run wrote no part at all.
std::string no_parts_error();

}  // namespace zuvan
