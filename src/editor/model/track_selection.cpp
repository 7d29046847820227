/*
 * Decides which streams of a source a copied save keeps and how its subtitles are stored.
 * select_tracks keeps the first real video and the requested sound and subtitle streams of the
 * kept program. It asks subtitle_codec whether each subtitle is copied, converted or left out with
 * a note. left_out_notes explains what the save drops, and matroska_piece_tracks redoes the
 * subtitle conversions for a Matroska piece. stream_by_index, kept_audio_streams and count_tracks
 * look up and tally streams of the probed list.
 */
#include "editor/model/track_selection.h"

#include <algorithm>
#include <array>

#include "core/paths.h"
#include "core/text.h"

namespace zuvan {

namespace {

using Family = ContainerFamily;
using Kind = SubtitleDecision::Kind;

// Codec names treated as text subtitles, which MP4 and WebM can convert to their own text codec.
constexpr std::array<std::string_view, 9> kTextCodecs = {
    "subrip", "webvtt", "mov_text", "microdvd", "text", "sami", "srt", "ass", "ssa"};
// Text codecs that Matroska converts to srt; any other codec is copied into Matroska.
constexpr std::array<std::string_view, 4> kMatroskaConverts = {"text", "sami", "mov_text",
                                                               "microdvd"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// No list means every stream is chosen, while an empty list chooses none.
bool chosen(const std::optional<std::vector<std::uint64_t>>& list, std::uint64_t index) {
  return !list || std::find(list->begin(), list->end(), index) != list->end();
}

// The program a copied save keeps of a file whose streams are carried by several programs (an
// MPEG transport stream of a broadcast): the one that carries the first real video, else the
// first sound. None where the streams name no program.
std::optional<std::uint64_t> kept_program(const std::vector<StreamInfo>& streams) {
  // Video is searched before audio, and the first match's program decides even when that stream
  // names none. In that case no program is kept and every stream counts as in it. Cover pictures
  // are skipped.
  for (const auto kind : {StreamKind::Video, StreamKind::Audio}) {
    for (const auto& s : streams) {
      if (s.kind == kind && !s.attached_pic) return s.program;
    }
  }
  return std::nullopt;
}

// Whether `s` belongs to the program that a save of `streams` keeps, or to none.
bool in_kept_program(const StreamInfo& s, const std::vector<StreamInfo>& streams) {
  const auto kept = kept_program(streams);
  // A stream with no program, or a source with no kept program, is always in.
  return !kept || !s.program || s.program == kept;
}

// "Signs, eng, HDMV_PGS_SUBTITLE": the parts the stream has.
std::string subtitle_name(const StreamInfo& s) {
  std::string out;
  const auto add = [&out](std::string_view part) {
    if (!out.empty()) out += ", ";
    out += part;
  };
  if (s.title) add(*s.title);
  if (s.lang) add(*s.lang);
  if (!s.codec.empty()) add(to_ascii_upper(s.codec));
  return out;
}

}  // namespace

SubtitleDecision subtitle_codec(ContainerFamily family, std::string_view codec) {
  const bool text = listed(kTextCodecs, codec);
  // The exact copied codec is copied, and any other text codec is converted when the family has a
  // text target. Everything else is NotStorable, including text codecs for MPEG-TS and MPEG-PS,
  // which have no target. Example: subrip into MP4 converts to mov_text, and dvd_subtitle into MP4
  // is NotStorable.
  const auto only = [&](std::string_view copied, std::string_view convert_to) -> SubtitleDecision {
    if (codec == copied) return {Kind::Copy, {}};
    if (text && !convert_to.empty()) return {Kind::Convert, std::string(convert_to)};
    return {Kind::NotStorable, {}};
  };
  switch (family) {
    case Family::Mp4:
      return only("mov_text", "mov_text");
    case Family::Matroska:
      if (listed(kMatroskaConverts, codec)) return {Kind::Convert, "srt"};
      return {Kind::Copy, {}};
    case Family::WebM:
      return only("webvtt", "webvtt");
    case Family::MpegTs:
      return only("dvb_subtitle", "");
    case Family::MpegPs:
      return only("dvd_subtitle", "");
    // Families not listed store no subtitles.
    default:
      return {Kind::NotStorable, {}};
  }
}

// Any extension other than vtt, ass or ssa, srt included, counts as SubRip.
std::string subtitle_file_codec(std::string_view path) {
  const auto ext = path_extension(path);
  if (ext == "vtt") return "webvtt";
  if (ext == "ass" || ext == "ssa") return "ass";
  return "subrip";
}

TrackSelection select_tracks(const ExportRequest& request, const std::vector<StreamInfo>& streams,
                             ContainerFamily family) {
  TrackSelection out;
  // Only the first video that is no cover is kept, and it comes first in kept; sound and subtitles
  // follow in stream order.
  for (const auto& s : streams) {
    if (s.kind == StreamKind::Video && !s.attached_pic) {
      out.kept.push_back({s.index, std::nullopt});
      break;
    }
  }
  for (const auto& s : streams) {
    if (s.kind == StreamKind::Audio && !s.attached_pic && chosen(request.audio, s.index) &&
        in_kept_program(s, streams)) {
      out.kept.push_back({s.index, std::nullopt});
    }
  }
  for (const auto& s : streams) {
    if (s.kind != StreamKind::Subtitle || s.attached_pic || !chosen(request.subs, s.index) ||
        !in_kept_program(s, streams)) {
      continue;
    }
    const auto decision = subtitle_codec(family, s.codec);
    // A subtitle that can't be stored becomes a note naming it rather than a failure, and a
    // converted one carries its target codec in kept.
    if (decision.kind == Kind::NotStorable) {
      out.notes.push_back("Subtitle track \"" + subtitle_name(s) +
                          "\" can't be stored in this file type, so it was left out.");
    } else {
      out.kept.push_back(
          {s.index, decision.kind == Kind::Convert ? std::optional(decision.codec) : std::nullopt});
    }
  }
  // Only Matroska carries the source's attachments over.
  out.attachments = family == Family::Matroska;
  return out;
}

std::vector<std::string> left_out_notes(const std::vector<StreamInfo>& streams, bool sound_only) {
  std::size_t videos = 0;
  bool cover = false;
  bool other_program = false;
  // Streams outside the kept program mark a left-out program and don't count as videos, while
  // cover pictures are noted whatever their program.
  for (const auto& s : streams) {
    // An image attached to a Matroska file comes as a cover picture too.
    cover = cover || s.attached_pic;
    if (!in_kept_program(s, streams)) {
      other_program = true;
      continue;
    }
    if (s.kind == StreamKind::Video && !s.attached_pic) ++videos;
  }
  std::vector<std::string> notes;
  // A sound-only save skips the program and extra-video notes but still gets the cover note.
  if (other_program && !sound_only) {
    notes.push_back(
        "This recording holds more than one program: only the first is saved, the others are "
        "left out.");
  }
  if (videos > 1 && !sound_only) {
    notes.push_back("Only the first video track is saved; the others are left out.");
  }
  if (cover) notes.push_back("The cover picture is left out of the result.");
  return notes;
}

// Each kept stream drops its own conversion and takes Matroska's instead. A subtitle converted to
// mov_text for MP4, such as subrip, is copied here, while one in kMatroskaConverts becomes srt.
std::vector<KeptStream> matroska_piece_tracks(const std::vector<KeptStream>& kept,
                                              const std::vector<StreamInfo>& streams) {
  std::vector<KeptStream> out;
  for (const auto& k : kept) {
    const StreamInfo* s = stream_by_index(streams, k.index);
    KeptStream piece{k.index, std::nullopt};
    if (s != nullptr && s->kind == StreamKind::Subtitle) {
      const auto decision = subtitle_codec(Family::Matroska, s->codec);
      if (decision.kind == Kind::Convert) piece.subtitle_codec = decision.codec;
    }
    out.push_back(std::move(piece));
  }
  return out;
}

// Order follows kept, not streams, so it matches the output's audio numbering; indices missing
// from streams are skipped.
std::vector<StreamInfo> kept_audio_streams(const std::vector<KeptStream>& kept,
                                           const std::vector<StreamInfo>& streams) {
  std::vector<StreamInfo> out;
  for (const auto& k : kept) {
    const StreamInfo* s = stream_by_index(streams, k.index);
    if (s != nullptr && s->kind == StreamKind::Audio) out.push_back(*s);
  }
  return out;
}

// Returns the first stream with that index, or null when none has it; the pointer points into
// `streams` and is valid only while that vector is not changed.
const StreamInfo* stream_by_index(const std::vector<StreamInfo>& streams, std::uint64_t index) {
  for (const auto& s : streams) {
    if (s.index == index) return &s;
  }
  return nullptr;
}

// Audio streams are counted without the cover check that video streams get.
TrackCount count_tracks(const std::vector<StreamInfo>& streams) {
  TrackCount count;
  for (const auto& s : streams) {
    if (s.kind == StreamKind::Video && !s.attached_pic) ++count.video;
    if (s.kind == StreamKind::Audio) ++count.audio;
  }
  return count;
}

}  // namespace zuvan
