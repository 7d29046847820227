// One encoding run of a GIF or a clip: a private engine instance in encoding mode plays the
// chosen stretch of the source into a file and is destroyed afterwards, whatever happened.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/result.h"
#include "editor/jobs/edit_job.h"
#include "editor/model/clip_encoding.h"
#include "editor/model/edit_records.h"

namespace zuvan {

enum class ClipOutcome : std::uint8_t {
  // The engine played the stretch to its end without a playback error, and ffprobe reads the
  // file back with a picture and the stretch's length.
  Made,
  NotMade,  // the engine ran but made nothing usable; another profile may work
};

struct ClipRun {
  std::filesystem::path library;  // the engine library
  std::filesystem::path ffprobe;  // reads the result back
  std::string input;              // the source, absolute
  std::filesystem::path output;
  ClipOptions clip;
  std::optional<EncoderProfile> profile;  // none for a GIF
  std::int32_t rotation_cw = 0;           // the source picture's stored rotation
  double length_needed = 0;               // the result's shortest length (clip_length_needed)
};

// An encoder that exists but cannot start (a hardware one without its hardware) stops the
// engine's position for good while it waits for sound: a run whose position has not moved
// for this long is stopped and made nothing. Before the first move the run may still be
// starting, which takes longer on a busy machine.
inline constexpr std::chrono::seconds kClipStallLimit{10};
inline constexpr std::chrono::seconds kClipStartLimit{30};
// No run lasts longer than this.
inline constexpr std::chrono::seconds kClipTimeLimit{1800};

// Runs the engine until it ends the stretch, fails, stalls, is cancelled (within about 0.25 s;
// "Cancelled.", the output deleted) or runs out of time. The job's progress follows the
// engine's position over the stretch, up to 0.99, and 1 once the result is made. A failed
// run leaves no output. Errors: the engine library's loading, "encoder setting {}: {}", the
// engine's initialisation or loading of the source, the text of check_sources when the source
// is not the file it was (before or after the run), and "The disk is full." when the result
// was not made and the folder's disk has next to no room left (the engine itself ends as if
// all went well when its writes fail).
Result<ClipOutcome> encode_clip(const ClipRun& run, EditJob& job);

}  // namespace zuvan
