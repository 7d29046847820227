// Seeking in a container-less H.264/HEVC stream, which the engine cannot seek: the stream is
// reopened at a key point of its index with the bytes before it skipped, and the engine's
// times then count from that key point.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "raw/frame_rate.h"
#include "raw/raw_stream.h"

namespace zuvan {

// Where a seek reopens the stream: the key point and its time in seconds.
struct RawReopen {
  KeyPoint point;
  double time = 0;
};

// The reopen for a seek from `base` to `target` seconds, made at `now`: at the key point
// closest to the target (the earlier on a tie); for an `absolute` seek (to a point of the
// stream: a click on the seek bar, a jump to a percentage) among them all, for a relative one
// (a skip) among those behind `base` for a backward skip (else the first), among those ahead of
// `base` for a forward one. Key points are timed at the index's rate (25 frames/s without one).
// None, and the seek does nothing, when the stream has no index or the index no key point, when
// a forward skip finds no key point ahead of `base`, or when a jump to a key frame
// (`keyframe_jump`) comes less than 250 ms after the last reopen: a dragged seek bar sends a
// stream of them. While the index of a file that grew is built again, the key points of the
// file as it was serve. Takes the index's lock.
std::optional<RawReopen> plan_raw_reopen(const RawStream& stream, double base, double target,
                                         bool absolute, bool keyframe_jump,
                                         std::chrono::steady_clock::time_point now);

// The demuxer options that open the stream at a key point: the stream's rate, and the bytes
// to skip when the key point is not at the start.
std::string raw_reopen_demuxer_options(FrameRate fps, const KeyPoint& point);

// The engine's per-file options that play the stream from a key point, given with its load
// request: its rate and, when the key point is not at the start, the bytes to skip
// ("demuxer-lavf-o=[framerate=25/1,skip_initial_bytes=4096]"). They last for that load only,
// so nothing of them is left for the next file. The format is left to the engine's detection:
// a forced one would also apply to subtitle files added to the stream, which then never load.
std::string raw_load_options(FrameRate fps, const KeyPoint& point);

// The seconds that the engine's time 0 stands for since the last reopen.
double raw_start_offset(const RawStream& stream);

// Whether the stream's file changed since its open and its new index, complete, holds no key
// point (it was emptied, say): its position is held at 0. Takes the index's lock.
bool raw_stream_emptied(const RawStream& raw);

}  // namespace zuvan
