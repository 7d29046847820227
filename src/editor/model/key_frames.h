// The key-frame listing: the ffprobe arguments that list the packets of one stretch of the
// real video stream, and the reading of the packet lines it prints ("12.345678,K__").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuvan {

// The arguments before the input for the stretch [from, to] of the file's own time line:
// the container's start is added, and both ends are written with three decimals
// ("-read_intervals" "12.500%72.500").
std::vector<std::string> key_frame_args(std::uint64_t video_index, double from, double to,
                                        double start);

// The time of one packet line when it is a key frame, on the file's own time line (the
// container's start taken off), to the microsecond; none for any other line.
std::optional<double> key_frame_time(std::string_view line, double start);

// Sorts the times and drops each one within half a millisecond of the last one kept.
void sort_key_frames(std::vector<double>& times);

// Collects the key frames of ffprobe's output line by line, as the lines come.
class KeyFrameReader {
 public:
  explicit KeyFrameReader(double start) : start_(start) {}
  void line(std::string_view text);
  // The times read, sorted without near-duplicates.
  std::vector<double> take();

 private:
  double start_;
  std::vector<double> times_;
};

}  // namespace zuvan
