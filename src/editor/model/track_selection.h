// Which of the source's streams go into a copied result, in which order, and what becomes of
// subtitle streams the result's file type can't hold as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/model/edit_records.h"
#include "editor/model/media_info.h"
#include "editor/model/output_container.h"

namespace zuvan {

struct KeptStream {
  std::uint64_t index = 0;                    // the source stream's index
  std::optional<std::string> subtitle_codec;  // a subtitle stream converted to this codec

  friend bool operator==(const KeptStream&, const KeptStream&) = default;
};

struct TrackSelection {
  std::vector<KeptStream> kept;    // in the result's order
  std::vector<std::string> notes;  // one for each subtitle stream left out
  bool attachments = false;        // fonts and other attachments are copied too (Matroska)
};

// What a subtitle codec becomes in a family: copied, converted to a codec, or left out.
struct SubtitleDecision {
  enum class Kind : std::uint8_t { Copy, Convert, NotStorable };
  Kind kind = Kind::Copy;
  std::string codec;  // with Convert
};

SubtitleDecision subtitle_codec(ContainerFamily family, std::string_view codec);

// The codec of an added subtitle file by its (lower-case) extension: "vtt" gives "webvtt",
// "ass" and "ssa" give "ass", anything else "subrip".
std::string subtitle_file_codec(std::string_view path);

// The first real video stream, the chosen sound streams and the chosen subtitle streams the
// family can hold (converted where needed), in stream order. Of a file whose streams are
// carried by several programs (a broadcast's transport stream), only the streams of the
// program that carries that video (else the first sound) are kept.
TrackSelection select_tracks(const ExportRequest& request, const std::vector<StreamInfo>& streams,
                             ContainerFamily family);

// What every copied save of `streams` leaves out, in the user's words: the programs other
// than the one kept, video tracks after the first, and cover pictures (with a save of the sound
// alone, every video track).
std::vector<std::string> left_out_notes(const std::vector<StreamInfo>& streams, bool sound_only);

// The kept list for the Matroska pieces of a several-segment save: the same streams, subtitles
// converted only where Matroska needs it.
std::vector<KeptStream> matroska_piece_tracks(const std::vector<KeptStream>& kept,
                                              const std::vector<StreamInfo>& streams);

// The kept sound streams, in kept order.
std::vector<StreamInfo> kept_audio_streams(const std::vector<KeptStream>& kept,
                                           const std::vector<StreamInfo>& streams);

// How many moving-picture and sound tracks a file holds, or a result should.
struct TrackCount {
  std::size_t video = 0;  // cover pictures left out
  std::size_t audio = 0;

  friend bool operator==(const TrackCount&, const TrackCount&) = default;
};

// The tracks of `streams`.
TrackCount count_tracks(const std::vector<StreamInfo>& streams);

// The stream with this index, or nullptr.
const StreamInfo* stream_by_index(const std::vector<StreamInfo>& streams, std::uint64_t index);

}  // namespace zuvan
