// The one sentence a failed run of an editing tool becomes for the user, read from the
// tool's error output.
#pragma once

#include <string>
#include <string_view>

namespace zuvan {

// Known causes (a track the container can't hold, a full disk, no permission, a damaged
// file, which the library may also report as "Operation not permitted") give their sentence;
// otherwise "The editing tool stopped: " and the last line of the output (its media paths without
// the tools' "file:" prefix, a very long line shortened), or "The editing tool stopped
// unexpectedly." when it said nothing. Never fails.
std::string describe_tool_failure(std::string_view error_output);

// "The disk is full."
std::string disk_full_error();

// "This file couldn't be read for editing (it may be damaged)."
std::string damaged_file_error();

// Whether the error output tells that the tool's output could not be written whole (the disk
// filled, the file could not be finished). ffmpeg ends with 0 after such a failure, leaving a
// cut-short file.
bool reports_write_failure(std::string_view error_output);

// Whether an error text (a tool's sentence or the system's text) says that the disk is full.
bool says_disk_full(std::string_view text);

// The decoders a join's list allows the tool to open for a piece whose streams it need not
// probe (none): its probe then decodes no picture.
inline constexpr std::string_view kNoDecoders = "none";

// Picks out, line by line in their order, the lines of a tool's error output that say it
// refused a decoder outside kNoDecoders, and its notes that such a line came again ("Last
// message repeated"): they tell of no fault, and are kept neither for the failure's sentence
// nor within the kept output's limit.
class RefusedDecoderLines {
 public:
  bool drop(std::string_view line);

 private:
  bool last_dropped_ = false;
};

}  // namespace zuvan
