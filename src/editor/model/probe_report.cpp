/*
 * Turns ffprobe's JSON report into a MediaInfo. read_probe_report makes the bytes valid UTF-8,
 * parses them and passes the tree to media_info_from_report. That function reads the format
 * members, then each stream through stream_from_report, counts the chapters, and last lets
 * add_programs set program numbers on the streams it has already collected. Each helper in the
 * unnamed namespace turns one member that may be absent or of the wrong type into an empty
 * optional or a default, so an odd member never fails the whole read. raw_stream_info builds a
 * record with no report at all.
 */
#include "editor/model/probe_report.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/json_reader.h"
#include "core/numbers.h"
#include "core/utf8.h"
#include "editor/model/white_space.h"

namespace zuvan {

namespace {

using json::Kind;
using json::Value;

// Lets lookups chain through a member that may be absent: a null object gives null instead of a
// call through it, as with member(tags, "language") when "tags" is missing.
const Value* member(const Value* object, std::string_view key) {
  return object != nullptr ? object->find(key) : nullptr;
}

// A JSON number, or a text that reads as one ("48000", "N/A" does not).
std::optional<double> number_or_text(const Value* v) {
  if (v == nullptr) return std::nullopt;
  if (v->kind() == Kind::Int || v->kind() == Kind::Float) return v->number_as_double();
  if (v->kind() == Kind::String) return numbers::parse_double(v->as_string());
  return std::nullopt;
}

// A value that parses but is infinite or NaN counts as absent, so the callers' value_or(0) and
// std::trunc never see it.
std::optional<double> finite_number(const Value* v) {
  const auto n = number_or_text(v);
  if (!n || !std::isfinite(*n)) return std::nullopt;
  return n;
}

// A JSON integer of 0 or more.
std::optional<std::uint64_t> whole_number(const Value* v) {
  // Floats are refused, not rounded, and so are negative integers: 2.0 and -1 both give none.
  if (v == nullptr || v->kind() != Kind::Int || v->as_integer().negative) return std::nullopt;
  return v->as_integer().magnitude;
}

// Only the low 32 bits of a larger integer survive the cast: 4294967297 gives 1.
std::optional<std::uint32_t> low_32_bits(const Value* v) {
  const auto n = whole_number(v);
  if (!n) return std::nullopt;
  return static_cast<std::uint32_t>(*n);
}

// Unlike low_32_bits, this accepts floats and numeric text and cuts them toward zero before
// saturating_cast: "44100.9" gives 44100.
template <class Int>
std::optional<Int> truncated(const Value* v) {
  const auto n = finite_number(v);
  if (!n) return std::nullopt;
  return numbers::saturating_cast<Int>(std::trunc(*n));
}

// Text that is only white space counts as absent, so a tag of "  " leaves lang or title unset.
std::optional<std::string> trimmed_text(const Value* v) {
  if (v == nullptr || v->kind() != Kind::String) return std::nullopt;
  const std::string_view t = trim_white_space(v->as_string());
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

std::string text_or_empty(const Value* v) {
  return v != nullptr && v->kind() == Kind::String ? v->as_string() : std::string();
}

// A missing codec_type, one that is not text, or any text not listed below reads as Data.
StreamKind kind_of(const Value* codec_type) {
  if (codec_type == nullptr || codec_type->kind() != Kind::String) return StreamKind::Data;
  const std::string& t = codec_type->as_string();
  if (t == "video") return StreamKind::Video;
  if (t == "audio") return StreamKind::Audio;
  if (t == "subtitle") return StreamKind::Subtitle;
  if (t == "attachment") return StreamKind::Attachment;
  return StreamKind::Data;
}

// "num/den" of two decimal integers, the second above 0; 0/0 otherwise.
TimeBase time_base_of(const Value* v) {
  // "1/90000" gives {1, 90000}; "1/0", "1" or "x/25" give 0/0. Only the denominator is checked, so
  // the numerator may be 0 or negative.
  if (v == nullptr || v->kind() != Kind::String) return {};
  const std::string& text = v->as_string();
  const auto slash = text.find('/');
  if (slash == std::string::npos) return {};
  const auto num = numbers::parse_int(std::string_view(text).substr(0, slash));
  const auto den = numbers::parse_int(std::string_view(text).substr(slash + 1));
  if (!num || !den || *den <= 0) return {};
  return {*num, *den};
}

// The first side-data item with a finite "rotation" decides the turn, and later items are ignored;
// with no such item the turn is 0.
std::int32_t rotation_of(const Value* side_data) {
  if (side_data == nullptr || side_data->kind() != Kind::Array) return 0;
  for (const auto& item : side_data->items()) {
    if (const auto r = finite_number(item.find("rotation"))) return clockwise_rotation(*r);
  }
  return 0;
}

// A stream without a non-negative integer index is dropped altogether. Every other member falls
// back to its default.
std::optional<StreamInfo> stream_from_report(const Value& s) {
  const auto index = whole_number(s.find("index"));
  if (!index) return std::nullopt;
  StreamInfo info;
  info.index = *index;
  info.kind = kind_of(s.find("codec_type"));
  info.rotation_cw = rotation_of(s.find("side_data_list"));
  info.codec = text_or_empty(s.find("codec_name"));
  const Value* tags = s.find("tags");
  info.lang = trimmed_text(member(tags, "language"));
  // "und" is the standard code for an undetermined language, so it is treated as no language.
  if (info.lang == "und") info.lang.reset();
  info.title = trimmed_text(member(tags, "title"));
  info.channels = low_32_bits(s.find("channels"));
  info.sample_rate = truncated<std::uint32_t>(s.find("sample_rate"));
  info.width = low_32_bits(s.find("width"));
  info.height = low_32_bits(s.find("height"));
  info.bit_rate = truncated<std::uint64_t>(s.find("bit_rate"));
  const auto b_frames = whole_number(s.find("has_b_frames"));
  // Any positive integer sets has_b_frames; an absent value or 0 leaves it false.
  info.has_b_frames = b_frames && *b_frames != 0;
  const Value* pic = member(s.find("disposition"), "attached_pic");
  info.time_base = time_base_of(s.find("time_base"));
  info.settings_hash = text_or_empty(s.find("extradata_hash"));
  // Only the integer 1 marks an attached picture; 2, true or "1" do not.
  info.attached_pic = pic != nullptr && pic->kind() == Kind::Int && !pic->as_integer().negative &&
                      pic->as_integer().magnitude == 1;
  return info;
}

// The program that carries each stream, where streams are carried by more than one program
// (ffprobe's "programs": each its "program_num" and its "streams" with their "index"); a stream
// listed in several keeps the first.
void add_programs(const Value* programs, std::vector<StreamInfo>& streams) {
  // Pairs are gathered in the report's order, so the first program listing a stream is the one
  // found for it below.
  if (programs == nullptr || programs->kind() != Kind::Array) return;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> carried;  // stream index, program
  std::vector<std::uint64_t> found;
  for (const auto& p : programs->items()) {
    const auto number = whole_number(member(&p, "program_num"));
    const Value* listed = member(&p, "streams");
    if (!number || listed == nullptr || listed->kind() != Kind::Array) continue;
    bool any = false;
    for (const auto& s : listed->items()) {
      if (const auto index = whole_number(member(&s, "index"))) {
        carried.emplace_back(*index, *number);
        any = true;
      }
    }
    // found counts the distinct program numbers that listed at least one valid stream index.
    if (any && std::find(found.begin(), found.end(), *number) == found.end())
      found.push_back(*number);
  }
  // With fewer than two such programs, program stays unset on every stream.
  if (found.size() < 2) return;
  for (auto& stream : streams) {
    const auto at = std::find_if(carried.begin(), carried.end(),
                                 [&](const auto& c) { return c.first == stream.index; });
    if (at != carried.end()) stream.program = at->second;
  }
}

}  // namespace

// The turn is rounded to whole quarter turns, with the sign flipped to clockwise. For rotation
// -90: 1 quarter turn gives 90. For 90: -1 gives -90, which becomes 270. For 45: -0.5 rounds away
// from zero to -1, giving 270.
std::int32_t clockwise_rotation(double rotation) {
  const auto quarter_turns =
      numbers::saturating_cast<std::int32_t>(numbers::round_half_away(rotation / -90.0));
  // The product wraps as 32-bit arithmetic does; the remainder is taken non-negative.
  const auto degrees = static_cast<std::int32_t>(static_cast<std::uint32_t>(quarter_turns) * 90u);
  return ((degrees % 360) + 360) % 360;
}

// The format member is skipped unless it is an object, and a missing duration or start reads as 0.
// Streams must be collected before add_programs runs, because it writes onto them.
MediaInfo media_info_from_report(const Value& report, std::string path) {
  MediaInfo info;
  info.path = std::move(path);
  const Value* format = report.find("format");
  if (format != nullptr && format->kind() != Kind::Object) format = nullptr;
  info.format = text_or_empty(member(format, "format_name"));
  info.duration = finite_number(member(format, "duration")).value_or(0);
  info.start = finite_number(member(format, "start_time")).value_or(0);
  const Value* streams = report.find("streams");
  if (streams != nullptr && streams->kind() == Kind::Array) {
    for (const auto& s : streams->items()) {
      if (auto stream = stream_from_report(s)) info.streams.push_back(std::move(*stream));
    }
  }
  if (const Value* chapters = report.find("chapters");
      chapters != nullptr && chapters->kind() == Kind::Array) {
    // Only the number of chapters is kept; their contents are not read.
    info.chapters = chapters->items().size();
  }
  add_programs(report.find("programs"), info.streams);
  return info;
}

Result<MediaInfo> read_probe_report(std::string_view output, std::string path) {
  // The bytes are made valid UTF-8 before parsing, so only text that is not JSON fails.
  auto report = json::parse(utf8::to_valid(output));
  if (!report) return error("could not read the file's details: " + report.error());
  return media_info_from_report(*report, std::move(path));
}

MediaInfo raw_stream_info(std::string path, RawKind kind, std::optional<FrameRate> rate) {
  const std::string codec = kind == RawKind::H264 ? "h264" : "hevc";
  StreamInfo video;
  video.index = 0;
  video.kind = StreamKind::Video;
  video.codec = codec;
  // A zero denominator leaves the title unset instead of dividing by zero.
  if (rate && rate->den != 0) {
    video.title = numbers::fixed_decimals(static_cast<double>(rate->num) / rate->den, 3) + " fps";
  }
  MediaInfo info;
  info.path = std::move(path);
  info.format = codec;
  info.streams.push_back(std::move(video));
  info.raw = true;
  return info;
}

}  // namespace zuvan
