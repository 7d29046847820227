// What a save checks of the file it wrote before it hands it over: the tool can end well and
// still leave out a track it could not read (a video whose index is damaged comes out as a
// sound-only file).
#pragma once

#include <filesystem>

#include "core/result.h"
#include "editor/model/track_selection.h"
#include "editor/run/edit_tools.h"

namespace zuvan {

// Probes `result` and fails with the damaged-file text when it holds fewer moving-picture or
// sound tracks than `expected`; a probe that fails is the error.
Status check_result_tracks(const EditTools& tools, const std::filesystem::path& result,
                           const TrackCount& expected);

}  // namespace zuvan
