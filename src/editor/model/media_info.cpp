#include "editor/model/media_info.h"

#include <array>

namespace zuvan {

std::string_view stream_kind_name(StreamKind kind) {
  static constexpr std::array<std::string_view, 5> kNames = {"video", "audio", "subtitle",
                                                             "attachment", "data"};
  const auto i = static_cast<std::size_t>(kind);
  return i < kNames.size() ? kNames[i] : "data";
}

const StreamInfo* real_video_stream(const MediaInfo& info) {
  for (const auto& s : info.streams) {
    if (s.kind == StreamKind::Video && !s.attached_pic) return &s;
  }
  return nullptr;
}

namespace {

void write_u32(json::Writer& out, std::uint32_t v) {
  out.unsigned_integer(v);
}
void write_u64(json::Writer& out, std::uint64_t v) {
  out.unsigned_integer(v);
}

void write_stream(json::Writer& out, const StreamInfo& s) {
  out.begin_object();
  out.key("index");
  out.unsigned_integer(s.index);
  out.key("kind");
  out.string(stream_kind_name(s.kind));
  out.key("codec");
  out.string(s.codec);
  out.key("lang");
  out.optional_string(s.lang);
  out.key("title");
  out.optional_string(s.title);
  out.key("channels");
  out.optional(s.channels, write_u32);
  out.key("sampleRate");
  out.optional(s.sample_rate, write_u32);
  out.key("width");
  out.optional(s.width, write_u32);
  out.key("height");
  out.optional(s.height, write_u32);
  out.key("bitRate");
  out.optional(s.bit_rate, write_u64);
  out.key("hasBFrames");
  out.boolean(s.has_b_frames);
  out.key("attachedPic");
  out.boolean(s.attached_pic);
  out.key("rotationCw");
  out.integer(s.rotation_cw);
  out.end_object();
}

}  // namespace

void write_media_info(json::Writer& out, const MediaInfo& info) {
  out.begin_object();
  out.key("path");
  out.string(info.path);
  out.key("format");
  out.string(info.format);
  out.key("start");
  out.number(info.start);
  out.key("duration");
  out.number(info.duration);
  out.key("streams");
  out.begin_array();
  for (const auto& s : info.streams)
    write_stream(out, s);
  out.end_array();
  out.key("raw");
  out.boolean(info.raw);
  out.end_object();
}

}  // namespace zuvan
