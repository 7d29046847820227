// Learning what a media file holds: ffprobe's report (of one ffprobe run, or read in this
// process as ffprobe reads it) as a MediaInfo, the made-up record of a raw H.264/HEVC stream,
// and the cached probe that the edit commands use, which answers repeated probes of an
// unchanged file without probing it again.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "editor/edit_state.h"
#include "editor/model/media_info.h"
#include "editor/run/edit_tools.h"
#include "editor/run/tool_process.h"

namespace zuvan {

// Refuses a name the editor can't use (check_edit_name), a path where nothing is ("File not
// found: {path}"), a folder ("This is a folder, not a media file: {path}"), and anything else
// that is not a plain file (not_regular_file_error).
Status check_edit_path(std::string_view path);

// A tool run stopped at its time limit fails with "The editing tool took too long and was
// stopped.", one stopped by the cancel flag of `limits` with "Cancelled.".

// One probe of `path`, no cache. A raw stream is judged by its name and never given to
// ffprobe.
Result<MediaInfo> run_ffprobe(const std::filesystem::path& ffprobe, const std::string& path,
                              const ToolLimits& limits = {});

// One probe of `path`, no cache: read in this process through `tools.demux` when the tools have
// it (demux_media_info, the same answers), else by ffprobe (run_ffprobe). A file whose header
// gives no length is measured by its packets (read_track_spans).
Result<MediaInfo> probe_file(const EditTools& tools, const std::string& path,
                             const ToolLimits& limits = {});

// Only the length of a file in seconds (for pieces an export has just written).
Result<double> probe_media(const std::filesystem::path& ffprobe, const std::filesystem::path& path);

// probe_file through the state's store of probes, keyed on the path as given and answered there
// while the file keeps its identity (which file, its size and last-write time). The store is
// locked only to look and to store, never while a probe runs.
Result<MediaInfo> probe_cached(EditState& state, const EditTools& tools, const std::string& path,
                               const ToolLimits& limits = {});

// probe_cached on every path, as many at a time as there are cores; the infos in the paths'
// order, or the failure of the first path in that order that failed (after a failure no
// further probe starts). The runs share no child slot: `limits` gives them a time limit and a
// cancel flag at most.
Result<std::vector<MediaInfo>> probe_join_inputs(EditState& state, const EditTools& tools,
                                                 const std::vector<std::string>& paths,
                                                 const ToolLimits& limits = {});

}  // namespace zuvan
