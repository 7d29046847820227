// Where a copied stretch of video can really begin and end when its frames are stored in
// another order than they are shown (B-frames, and key frames that pictures after them show
// before). A copy takes whole packets in the order they are stored: it must leave out the
// pictures of the stretch before the key frame it starts at, and stop before the first
// picture of the stretch that follows it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "editor/model/key_frames.h"

namespace zuvan {

// How one kept stretch's video is cut, beyond its start and end.
struct VideoCut {
  // Packets right after the start's key frame that show before it: they belong to the
  // stretch before and are left out.
  std::size_t leading = 0;
  // Where the video stops, as a decoding time on the file's own time line: a quarter of the
  // way from the last packet of the stretch to the first one after it. None where the end
  // needs no limit of its own.
  std::optional<double> video_until;
  // The video's packets have no presentation times (VideoPacket's counted): the copy is held
  // to the stretch by counting them, the first being the key frame it starts at, and each is
  // given the next frame's time in turn.
  bool counted = false;
  // How many packets it takes then, from the key frame on; none: to the file's end.
  std::optional<std::size_t> packets = std::nullopt;
  // The decoding time of that key frame, which the seek must reach: it may lie after the
  // place it is shown at (Xvid's AVIs decode each picture a few places after it is shown).
  std::optional<double> key_dts = std::nullopt;

  friend bool operator==(const VideoCut&, const VideoCut&) = default;
};

// The packets right after the first key frame at `start` (within half a millisecond) in
// `packets` that show before it; 0 when they do not hold that key frame.
std::size_t leading_packets(std::span<const VideoPacket> packets, double start);

struct CleanEnd {
  double end = 0;                     // where the stretch can end: at most the end asked for
  std::optional<double> video_until;  // see VideoCut
  // Where the last picture kept stops showing (the first picture after the run): as far as the
  // stretch may go on with the same packets, its last picture then shown whole.
  double shown_until = 0;
};

// Whether a join onto the key frame of order `next` goes on counting the pictures' order from
// the stretch before it, so that the stretch must end where CleanEnds::ordered_end says: an
// H.264 key frame that is no IDR. An HEVC CRA picture does not: the save marks the piece that
// starts at it as a broken link (editor/run/broken_link.h), which starts the count afresh as an
// IDR picture does.
bool counts_on_across_join(const SliceOrder& next);

// Where stretches can end in one listing of packets around their ends, in their stored order:
// worked out once for the listing, then asked for each end. Holds on to the packets.
class CleanEnds {
 public:
  explicit CleanEnds(std::span<const VideoPacket> packets);

  // The end of a stretch that should end at `end`: the longest run of packets, from the first
  // listed, whose pictures all show before `end` and before every packet after the run. The
  // stretch ends at the first picture after the run, or at `end` when that comes later, and its
  // video before the packet after the run (VideoCut's video_until). None when no such run is
  // listed, or when the longest is the whole listing, which then tells nothing of what follows.
  std::optional<CleanEnd> clean_end(double end) const;

  // The end of a stretch that a join goes on from with the H.264 or HEVC key frame `next`, which
  // is no IDR: a decoder keeps its count of the order pictures are shown in across the join, so
  // the stretch ends at the latest clean end (as clean_end's, at or before `end`) after which
  // the key frame's count, counted from the run's last reference picture, comes after every
  // picture of the run (and, in H.264, after the copies that fill a gap in frame_num before it);
  // else its pictures would be dropped or shown among the run's. None when no listed end does
  // (or the listing gives no order).
  std::optional<CleanEnd> ordered_end(double end, const SliceOrder& next) const;

  // How many packets of a counted stream (VideoPacket's counted) a copy that begins at the key
  // frame shown at `key_pts` takes to end cleanly at `end` (clean_end's): one for each picture
  // shown from the key frame to the end, by the stream's frame step in the listing, and the
  // `leading` ones shown before it. Counted by the pictures' places, not by the packets'
  // decoding times, which may pass over places (an Xvid AVI's at its start). None when they
  // give no step.
  std::optional<std::size_t> packets_before(double key_pts, double end, std::size_t leading) const;

  // Some packet is counted (VideoPacket's counted).
  bool counted() const { return counted_; }

  // When the earliest picture listed shows (infinity when none is listed).
  double first_shown() const { return later_.front(); }

 private:
  std::optional<std::size_t> clean_run(double end) const;
  CleanEnd end_after(std::size_t last, double end) const;
  bool order_rises(std::size_t last, const SliceOrder& next) const;

  std::span<const VideoPacket> packets_;
  std::vector<double> later_;            // the earliest picture from each packet on, and none
  std::vector<double> shown_;            // the latest picture up to each packet
  std::vector<std::size_t> shown_last_;  // the first packet that shows it
  std::vector<std::size_t> reference_;   // the last reference picture up to each packet
  std::vector<std::size_t> clean_;       // the packets whose pictures and all before them show
                                         // before every packet after them
  std::size_t unordered_ = static_cast<std::size_t>(-1);    // the first packet without an order
  std::size_t other_cycle_ = static_cast<std::size_t>(-1);  // the first of another cycle than
                                                            // the first packet's
  bool counted_ = false;
  double step_ = 0;  // decoding_step
};

}  // namespace zuvan
