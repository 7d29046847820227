// A GIF or a short clip of a marked stretch, made by the playback engine's encoding mode and
// named after the video and the stretch's start.
#pragma once

#include <filesystem>
#include <vector>

#include "core/result.h"
#include "editor/jobs/edit_job.h"
#include "editor/model/clip_encoding.h"
#include "editor/model/edit_records.h"
#include "editor/model/media_info.h"
#include "editor/run/edit_tools.h"

namespace zuvan {

// Where the engine library may lie and the clip encoders to try, in order.
struct ClipEngines {
  std::vector<std::filesystem::path> libraries;
  std::vector<EncoderProfile> profiles;
};

// The player's own library candidates and the encoder profiles.
ClipEngines default_clip_engines();

// A GIF when the request's kind is "gif", else a clip: the first encoder profile that makes
// it wins, "clip.webm" with a note that says so. Failures: no clip options, no engine library
// ("The playback engine is missing."), the work folder, the clip's checks, the encoder's
// errors, "The GIF couldn't be made from this video.", no_clip_encoder_error, and the final
// move. ffprobe of `tools` reads each result back.
Result<EditResult> export_clip(const EditTools& tools, EditJob& job, const ExportRequest& request,
                               const MediaInfo& source, const ClipEngines& engines);

}  // namespace zuvan
