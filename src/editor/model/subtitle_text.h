// The text of an added subtitle file: its bytes read whatever their encoding, and the cues of
// one kept stretch cut out for one piece of a cut save.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zuvan {

// UTF-8 without a byte-order mark: a UTF-8 or UTF-16 file by its mark, valid UTF-8 as it is,
// anything else as Windows-1252. Never fails; what can't be decoded becomes U+FFFD.
std::string decode_subtitle_bytes(std::string_view bytes);

enum class SubtitleFormat : std::uint8_t { Srt, Ass, Vtt };

// The format of a copy by its lower-case extension ("srt", "ass", "ssa", "vtt").
std::optional<SubtitleFormat> subtitle_format(std::string_view ext);

// The cues that overlap [from, to], clipped to it and moved `shift` seconds earlier (never
// before 0), in the same format. A SubRip cue whose times can't be read is dropped; every
// other line that is no cue (headers, styles, notes) is kept.
std::string cut_subtitles(std::string_view text, SubtitleFormat format, double from, double to,
                          double shift);

}  // namespace zuvan
