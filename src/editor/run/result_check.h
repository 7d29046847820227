// What a save checks of the file it wrote before it hands it over: the tool can end well and
// still leave out a track it could not read (a video whose index is damaged comes out as a
// sound-only file), copy less than the source's index promised (a cut-off download), or start
// the picture where no picture can start (an index that calls other pictures key frames).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"
#include "editor/model/track_selection.h"
#include "editor/model/track_spans.h"
#include "editor/run/edit_tools.h"
#include "editor/run/tool_process.h"

namespace zuvan {

// Probes `result` and fails with the damaged-file text when it holds fewer moving-picture or
// sound tracks than `expected`; a probe that fails is the error.
Status check_result_tracks(const EditTools& tools, const std::filesystem::path& result,
                           const TrackCount& expected);

// The moving-picture and sound tracks of `path` (cover pictures left out) as its packets give
// them, in stream order, on a time line that begins at `origin` (the file's start as its
// probe gives it): read in this process through `tools.demux` from the file's first packets
// and from its last seconds (further back where a track ends earlier), else by ffprobe from
// every packet. A file whose data stops before its index says ends where the data can be read.
Result<std::vector<TrackSpan>> read_track_spans(const EditTools& tools, const std::string& path,
                                                double origin, const ToolLimits& limits = {});

// The check of a result before it takes its name: its tracks last what `planned` says of
// `stretches` laid end to end (check_against_plan), and its first picture decodes as a key
// frame (only that picture is decoded). Fails with the damaged file's sentence.
Status check_result(const EditTools& tools, const std::filesystem::path& result,
                    const std::vector<PlannedTrack>& planned, std::size_t stretches,
                    const ToolLimits& limits = {});

}  // namespace zuvan
