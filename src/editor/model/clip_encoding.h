// GIFs and short clips, which the playback engine makes in its encoding mode: the checks of
// the clip's options, the ways of encoding a clip tried in turn, and the engine options of
// one encoding run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "editor/model/edit_records.h"
#include "editor/model/media_info.h"

namespace zuvan {

// One way of making a clip: the engine's video encoder, the file's extension, the engine's
// muxer and its sound encoder.
struct EncoderProfile {
  std::string video_encoder;
  std::string ext;
  std::string muxer;
  std::string audio_encoder;

  friend bool operator==(const EncoderProfile&, const EncoderProfile&) = default;
};

// H.264 in MP4 by software, then by the graphics hardware of each maker, then VP8 in WebM,
// which every engine build holds.
std::vector<EncoderProfile> encoder_profiles();

// The first failed check of a GIF's (`gif`) or a clip's options on `source`, as the user's
// sentence.
Status check_clip_options(const ClipOptions& clip, bool gif, const MediaInfo& source);

// The video bit rate of a clip of this width (bits per second).
std::uint32_t clip_bit_rate(std::uint32_t width);

// The engine's video filter: the picture made `width` wide as shown (never wider than the
// source), the height following with an even number; a GIF also at its frame rate with its
// own palette per frame. `rotation_cw` is the source's stored rotation: the engine turns the
// picture after this filter, so a quarter turn scales the stored height.
std::string clip_filter_graph(const ClipOptions& clip, bool gif, std::int32_t rotation_cw);

// Every engine option of one encoding run, in the order they are set. `profile` is none for
// a GIF.
std::vector<std::pair<std::string, std::string>> clip_engine_options(
    const std::string& output, const ClipOptions& clip,
    const std::optional<EncoderProfile>& profile, std::int32_t rotation_cw);

// "{word} HH-MM-SS" of the clip's start (whole seconds, hours not limited to two digits).
std::string clip_label(std::string_view word, double from);

// The note of a clip made by the WebM profile.
std::string webm_clip_note();

// "No video encoder worked on this computer, so the clip couldn't be made." (in the platform's
// words).
std::string no_clip_encoder_error();

// The shortest length in seconds that a finished GIF or clip of `clip` has when read back,
// with room for the last frame; 0 when the source's length is unknown (`source_duration` 0).
// A file cut short (the disk filled while the engine wrote it) is shorter.
double clip_length_needed(const ClipOptions& clip, bool gif, double source_duration);

}  // namespace zuvan
