/*
 * Asks ffprobe to read a container-less file as H.264 or HEVC and print the first video stream's
 * width and height as a CSV line; the stream passes only when both numbers parse and are above
 * zero, and a tool failure or any other answer becomes the one fixed error message.
 */
#include "editor/run/raw_check.h"

#include "core/numbers.h"
#include "editor/model/white_space.h"
#include "editor/run/ffprobe_run.h"

namespace zuvan {

namespace {

// "320,240": both sides above 0.
bool has_picture_size(std::string_view line) {
  // White space around the answer, such as a closing newline, is dropped before the split.
  line = trim_white_space(line);
  const auto comma = line.find(',');
  if (comma == std::string_view::npos) return false;
  const auto width = numbers::parse_double(line.substr(0, comma));
  const auto height = numbers::parse_double(line.substr(comma + 1));
  return width && height && *width > 0 && *height > 0;
}

}  // namespace

std::string unrecognised_raw_stream_error() {
  return "This file's format isn't recognised, so it can't be saved. It may be damaged, or it "
         "may not be a video file.";
}

Status check_raw_stream(const std::filesystem::path& ffprobe, const std::string& path,
                        RawKind kind) {
  const auto size =
      run_ffprobe_tool(ffprobe, {"-v", "error", "-f", kind == RawKind::H264 ? "h264" : "hevc",
                                 "-select_streams", "v:0", "-show_entries", "stream=width,height",
                                 "-of", "csv=p=0", tool_path_argument(path)});
  // The tool's own failure says no more than that it couldn't read the stream.
  if (!size || !has_picture_size(*size)) return error(unrecognised_raw_stream_error());
  return {};
}

}  // namespace zuvan
