/*
 * Three fuzz targets each feed one input to a reader of outside input and throw a Finding, through
 * expect, when a promise about what was read fails. The first parses export requests as JSON and
 * reads them in both forms. The second reads a probe report for a fixed path and writes it back as
 * JSON. The third feeds key-frame lines, one per line, into a packet reader and passes its packets
 * to the key-frame and clean-end helpers. targets() builds the list once and pairs each target
 * with the tokens its mutator splices in.
 */
#include "fuzz/fuzz_targets.h"

#include <cmath>

#include "core/json_reader.h"
#include "core/json_writer.h"
#include "core/utf8.h"
#include "editor/model/edit_event.h"
#include "editor/model/key_frames.h"
#include "editor/model/probe_report.h"
#include "editor/model/request_reader.h"
#include "editor/model/video_cuts.h"

namespace zuvan::fuzz {

namespace {

// Turns a false check into a thrown Finding whose message is the promise that broke. A refused
// input is not a finding; only a broken promise is.
void expect(bool holds, const char* promise) {
  if (!holds) throw Finding(promise);
}

// Only inputs that parse as JSON get past the first layer. Each one is read twice in each of the
// two forms, so a reader whose outcome or refusal text depends on anything but its input is
// caught.
bool export_request(std::string_view input) {
  const auto value = json::parse(input);
  if (!value) return false;
  for (const auto form : {json::Form::Text, json::Form::Argument}) {
    const auto request = read_export_request(*value, form);
    const auto again = read_export_request(*value, form);
    expect(request.ok() == again.ok(), "reading twice gives the same outcome");
    // A refusal must carry a non-empty reason that is identical across both reads. Nothing else
    // about a refused request is checked.
    if (!request.ok()) {
      expect(!request.error().empty(), "a refusal says why");
      expect(request.error() == again.error(), "reading twice gives the same text");
      continue;
    }
    // Each accepted op, kind and format must get a non-empty name from its name function.
    for (const auto& op : request->ops)
      expect(!edit_op_name(op.type).empty(), "every op has a known type");
    expect(!export_kind_name(request->kind).empty(), "the kind is known");
    expect(!export_format_name(request->format).empty(), "the format is known");
  }
  (void)read_edit_ops(*value, json::Form::Argument);
  return true;
}

// The path passed is fixed. The only failure allowed is one whose message starts with the given
// prefix; rfind with position 0 is a starts-with test.
bool probe_report(std::string_view input) {
  const auto info = read_probe_report(input, "/v/a.mp4");
  if (!info) {
    expect(info.error().rfind("could not read the file's details: ", 0) == 0,
           "only unreadable JSON fails, with its text");
    return false;
  }
  expect(std::isfinite(info->start) && std::isfinite(info->duration),
         "start and duration are finite");
  expect(utf8::is_valid(info->format), "the format name is valid text");
  // Each stream's rotation must already be one of the four quarter turns. An optional language or
  // title must be non-empty when present, and the language is never "und".
  for (const auto& s : info->streams) {
    expect(
        s.rotation_cw == 0 || s.rotation_cw == 90 || s.rotation_cw == 180 || s.rotation_cw == 270,
        "a rotation is a quarter turn");
    expect(!s.lang || (!s.lang->empty() && *s.lang != "und"), "a language is given");
    expect(!s.title || !s.title->empty(), "a title is not empty");
  }
  // Writing the record back and parsing the text checks that write_media_info produces JSON for
  // whatever the reader accepted.
  json::Writer out;
  write_media_info(out, *info);
  const auto written = json::parse(out.text());
  expect(written.ok(), "the page's record is JSON");
  return true;
}

// Splits the input on line feeds and hands every piece to the reader, including the empty piece
// after a trailing line feed: "a\nb\n" gives "a", "b" and "".
bool key_frame_lines(std::string_view input) {
  PacketReader reader(1.4);
  std::size_t from = 0;
  while (from <= input.size()) {
    const auto end = input.find('\n', from);
    // On the last piece the count is npos, so substr takes the rest of the input.
    reader.line(input.substr(from, end == std::string_view::npos ? end : end - from));
    if (end == std::string_view::npos) break;
    from = end + 1;
  }
  const auto packets = reader.take();
  for (const auto& p : packets) {
    expect(std::isfinite(p.pts), "a packet's time is finite");
    expect(!p.dts || std::isfinite(*p.dts), "a packet's decoding time is finite");
  }
  // Key-frame times must be finite and strictly rising by more than 0.5 ms, so no two listed key
  // frames lie within 0.5 ms of each other.
  const auto times = key_frames_of(packets);
  for (std::size_t i = 0; i < times.size(); ++i) {
    expect(std::isfinite(times[i]), "a key-frame time is finite");
    if (i > 0) expect(times[i] - times[i - 1] > 0.0005, "times rise by more than 0.5 ms");
  }
  // Three requested ends, including zero, probe clean_end. When it answers, the stretch ends at or
  // before the request.
  for (const double end : {0.0, 5.0, 10.5}) {
    if (const auto clean = CleanEnds(packets).clean_end(end)) {
      expect(clean->end <= end, "a stretch never ends later than asked");
      expect(!clean->video_until || std::isfinite(*clean->video_until),
             "the video's end is a finite time");
    }
  }
  // leading_packets is checked only when there is at least one key frame: the count before the
  // first one must be below the packet count.
  if (!times.empty()) {
    expect(leading_packets(packets, times.front()) < packets.size(),
           "the pictures before a key frame are fewer than the packets");
  }
  // Inputs that produced any packet are the ones marked worth mutating further.
  return !packets.empty();
}

}  // namespace

// Built once, on the first call, as a function-local static. Every name and dictionary token views
// a string literal, so the views stay valid for the program's life.
const std::vector<Target>& targets() {
  static const std::vector<Target> all = {
      {"export-request",
       export_request,
       {"{",         "}",          "[",          "]",           ",",
        ":",         "null",       "true",       "false",       "-1",
        "0",         "1.5",        "1e400",      "4294967296",  "18446744073709551616",
        "\"type\"",  "\"keep\"",   "\"remove\"", "\"mute\"",    "\"from\"",
        "\"to\"",    "\"path\"",   "\"kind\"",   "\"gif\"",     "\"clip\"",
        "\"ops\"",   "\"audio\"",  "\"rotate\"", "\"width\"",   "\"fps\"",
        "\"sound\"", "\"format\"", "\"mkv\"",    "\"\\u0000\"", "\"\\ud800\""}},
      {"probe-report",
       probe_report,
       {"{",
        "}",
        "[",
        "]",
        ",",
        ":",
        "null",
        "-1",
        "1.5",
        "\"N/A\"",
        "\"inf\"",
        "\"nan\"",
        "\"-90\"",
        "1e308",
        "-1e308",
        "4294967298",
        "\"index\"",
        "\"streams\"",
        "\"format\"",
        "\"rotation\"",
        "\"side_data_list\"",
        "\"tags\"",
        "\"language\"",
        "\"und\"",
        "\"sample_rate\"",
        "\"bit_rate\"",
        "\"attached_pic\"",
        "\"disposition\"",
        "\"codec_type\"",
        "\"\\u00a0\"",
        "\"\\u3000\""}},
      {"key-frame-lines",
       key_frame_lines,
       {"\n", "\r\n", ",", ",K", ",K_", ",N/A,", "N/A", "inf", "-", "1e400", "nan", " ", "\t",
        "0.0005", "\xff", "\xe3\x80\x80"}},
  };
  return all;
}

}  // namespace zuvan::fuzz
