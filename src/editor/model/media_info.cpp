/*
 * Writes a probed MediaInfo and its streams as the edit_info JSON record through two fixed record
 * shapes, and gives the key lists of those shapes. Only the members named in a shape are written,
 * so the join-only and probe-only members of both structs never reach the output.
 */
#include "editor/model/media_info.h"

#include <array>

#include "core/json_record.h"

namespace zuvan {

std::string_view stream_kind_name(StreamKind kind) {
  // Ordered as StreamKind's enumerators, so the enum's value indexes it: Audio is 1 and gives
  // "audio".
  static constexpr std::array<std::string_view, 5> kNames = {"video", "audio", "subtitle",
                                                             "attachment", "data"};
  const auto i = static_cast<std::size_t>(kind);
  // A value past the table's five entries also reads as "data".
  return i < kNames.size() ? kNames[i] : "data";
}

// Scans in stream order and returns a pointer into info.streams, which holds only while that
// vector is unchanged.
const StreamInfo* real_video_stream(const MediaInfo& info) {
  for (const auto& s : info.streams) {
    if (s.kind == StreamKind::Video && !s.attached_pic) return &s;
  }
  return nullptr;
}

namespace {

using json::field;

void write_stream_kind(json::Writer& out, StreamKind kind) {
  out.string(stream_kind_name(kind));
}

// Thirteen members are listed; time_base, settings_hash and program are not, so they are never
// written.
constexpr json::RecordShape<StreamInfo, 13> kStreamShape{
    "struct StreamInfo",
    {{
        field<&StreamInfo::index>("index"),
        json::custom_field<&StreamInfo::kind, nullptr, write_stream_kind>("kind"),
        field<&StreamInfo::codec>("codec"),
        field<&StreamInfo::lang>("lang"),
        field<&StreamInfo::title>("title"),
        field<&StreamInfo::channels>("channels"),
        field<&StreamInfo::sample_rate>("sampleRate"),
        field<&StreamInfo::width>("width"),
        field<&StreamInfo::height>("height"),
        field<&StreamInfo::bit_rate>("bitRate"),
        field<&StreamInfo::has_b_frames>("hasBFrames"),
        field<&StreamInfo::attached_pic>("attachedPic"),
        field<&StreamInfo::rotation_cw>("rotationCw"),
    }}};

constexpr json::RecordShape<MediaInfo, 6> kMediaInfoShape{
    "struct MediaInfo",
    {{
        field<&MediaInfo::path>("path"),
        field<&MediaInfo::format>("format"),
        field<&MediaInfo::start>("start"),
        field<&MediaInfo::duration>("duration"),
        json::list_field<&MediaInfo::streams, kStreamShape>("streams"),
        field<&MediaInfo::raw>("raw"),
    }}};

}  // namespace

void write_media_info(json::Writer& out, const MediaInfo& info) {
  json::write_record(out, info, kMediaInfoShape);
}

// MediaInfo's keys come first, then StreamInfo's.
std::vector<json::RecordKeys> media_info_record_keys() {
  return {json::keys_of(kMediaInfoShape), json::keys_of(kStreamShape)};
}

}  // namespace zuvan
