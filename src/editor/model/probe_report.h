// Reading ffprobe's JSON report ("-show_format -show_streams -show_data_hash CRC32 -of json")
// into a MediaInfo, and
// the made-up record of a container-less stream, which ffprobe is never asked about.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json_value.h"
#include "core/result.h"
#include "editor/model/media_info.h"
#include "raw/frame_rate.h"
#include "raw/raw_kind.h"

namespace zuvan {

// The report as ffprobe wrote it (bytes; invalid UTF-8 is replaced before reading). Fails
// only when it is not JSON: "could not read the file's details: {reader's text}". Missing or
// odd members take their defaults.
Result<MediaInfo> read_probe_report(std::string_view output, std::string path);

// The record of a parsed report. Anything but an object reads as an empty report.
MediaInfo media_info_from_report(const json::Value& report, std::string path);

// The record of a raw stream: one video stream whose title is the frame rate ("25.000 fps")
// when one is known, duration 0.
MediaInfo raw_stream_info(std::string path, RawKind kind, std::optional<FrameRate> rate);

// A member of ffprobe's report that is a number, or a text that reads as one ("48000"; "N/A"
// does not); none where `v` is null or neither.
std::optional<double> number_or_text(const json::Value* v);
// The same where the number is finite.
std::optional<double> finite_number(const json::Value* v);

// ffprobe's side-data rotation (anticlockwise degrees) as the clockwise turn to show the
// picture: 0, 90, 180 or 270.
std::int32_t clockwise_rotation(double rotation);

}  // namespace zuvan
