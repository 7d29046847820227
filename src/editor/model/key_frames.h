// The packet listing of a file's real video stream: the ffprobe arguments that list the
// packets of one stretch, the reading of the lines it prints ("12.345678,12.265678,K__"), and
// the key frames among them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "raw/picture_order.h"

namespace zuvan {

// One video packet, on the file's own time line (the container's start taken off), to the
// microsecond. Packets come in the file's order, which is the order they are decoded in; with
// B-frames that differs from the order they are shown in.
struct VideoPacket {
  double pts = 0;
  std::optional<double> dts;  // none where the container gives none
  bool key = false;
  // Where an H.264 or HEVC picture stands in the order pictures are shown, as its slice header
  // counts it; none for other codecs and where it can't be read (ffprobe's listing gives none).
  std::optional<SliceOrder> order = std::nullopt;
  // The container gives the packets no presentation times (AVI with B-frames): each packet is
  // one frame of a constant rate, `pts` is the picture's place in the order pictures are shown,
  // counted in frames from the key frame the listing began at, and `dts` its place among the
  // packets. A copy of such a stream is held to its stretch by counting its packets.
  bool counted = false;
  // An MPEG-4 packet that holds no picture of its own (a "not coded" VOP of a few bytes): in a
  // packed bitstream (Xvid and DivX in AVI) it stands in the place of the B-frame packed into
  // the packet of the picture before, and the container may flag it as a key frame.
  bool placeholder = false;

  friend bool operator==(const VideoPacket&, const VideoPacket&) = default;
};

// The packets of one listing where they were listed, shared by its copies: a list of their own,
// or a stretch of a reading that the listings of other stretches share (the windows of a plan
// overlap many times over, and are not copied out of it).
class SharedPackets {
 public:
  SharedPackets() = default;
  // A list of their own.
  SharedPackets(std::vector<VideoPacket> packets)  // NOLINT(google-explicit-constructor)
      : owner_(std::make_shared<const std::vector<VideoPacket>>(std::move(packets))),
        packets_(*owner_) {}
  // Packets [from, to) of `reading`.
  SharedPackets(std::shared_ptr<const std::vector<VideoPacket>> reading, std::size_t from,
                std::size_t to)
      : owner_(std::move(reading)), packets_(std::span(*owner_).subspan(from, to - from)) {}

  std::span<const VideoPacket> span() const { return packets_; }
  const VideoPacket* begin() const { return packets_.data(); }
  const VideoPacket* end() const { return packets_.data() + packets_.size(); }
  const VideoPacket* data() const { return packets_.data(); }
  std::size_t size() const { return packets_.size(); }
  bool empty() const { return packets_.empty(); }
  const VideoPacket& front() const { return packets_.front(); }
  const VideoPacket& operator[](std::size_t i) const { return packets_[i]; }
  // A list of their own of the same packets.
  std::vector<VideoPacket> copy() const { return {packets_.begin(), packets_.end()}; }

  friend bool operator==(const SharedPackets& a, const std::vector<VideoPacket>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  std::shared_ptr<const std::vector<VideoPacket>> owner_;
  std::span<const VideoPacket> packets_;
};

// Which packets a listing gives: all of them, or only the key frames, which a plan of a video
// stored in the order it is shown needs alone (the demuxer then passes over the other
// packets' data where it can).
enum class ListedPackets { All, KeyFrames };

// The ends of the stretch [from, to] of the file's own time line as the listing reads them:
// the container's start added, written with three decimals ("12.500", "72.500"). A stretch
// from the start (`from` at or before 0) is read from the file's first packet, as a copy from
// the start reads it: it is sought from an hour before the start.
struct ListingInterval {
  std::string start;
  std::string end;
};
ListingInterval packet_list_interval(double from, double to, double start);

// The stretch that lists what a file holds before its start (the pictures an MP4 edit list
// hides): from an hour before it, which reaches the file's first packet, to the start.
ListingInterval before_start_interval(double start);

// The arguments before the input for the stretch [from, to] of the file's own time line
// ("-read_intervals" "12.500%72.500").
std::vector<std::string> packet_list_args(std::uint64_t video_index, double from, double to,
                                          double start);
std::vector<std::string> packet_list_args(std::uint64_t video_index,
                                          const ListingInterval& interval);

// One packet line ("pts,dts,flags"); none for a line without a finite presentation time.
std::optional<VideoPacket> read_packet_line(std::string_view line, double start);

// The smallest step between the decoding times of packets listed one after the other (pairs
// without both times are passed over); 0 when there is none.
double decoding_step(std::span<const VideoPacket> packets);

// The packets of a listing in which some have no presentation time (`timed` says which have
// one), from its first key frame on, each given its place in the order pictures are shown
// (VideoPacket's counted): by the pictures' order counts (`counted_orders`: H.264 and HEVC,
// where every packet has one), else as MPEG-4 and MPEG-2 show them, each picture that the container
// times (a B-frame, shown as it is decoded) before the picture without a time (an I- or P-frame)
// decoded before it; a placeholder (VideoPacket's) is shown as it is decoded, as the B-frame it
// stands for, and is no key frame. The places count from the first key frame's decoding time,
// less `skipped`: the decoding times the file passes over before that key frame (the empty
// places an encoder's delay left at the file's start). None of them without decoding times of
// a constant step.
std::vector<VideoPacket> place_untimed_packets(std::vector<VideoPacket> packets,
                                               const std::vector<bool>& timed, bool counted_orders,
                                               double skipped = 0);

// The decoding times a stream passes over after its first packet, from its first three
// decoding times (in any one unit): the empty places an encoder's delay leaves at the start of
// an Xvid AVI (0, 0.16, 0.20, ... passes over 0.12 s). 0 where they show no such gap.
double passed_over_at_start(double first, double second, double third);

// Sorts the times and drops each one within half a millisecond of the last one kept.
void sort_key_frames(std::vector<double>& times);

// The key frames among packets, sorted without near-duplicates.
std::vector<double> key_frames_of(std::span<const VideoPacket> packets);

// Collects the packets of ffprobe's output line by line, as the lines come.
class PacketReader {
 public:
  // `counted_orders`: the listed stream is H.264 or HEVC (its packets' picture orders place
  // those without a presentation time).
  explicit PacketReader(double start, bool counted_orders = false)
      : start_(start), counted_orders_(counted_orders) {}
  // One line; `order`, when given, is the picture order of the packet the line lists;
  // `placeholder` says it holds no picture of its own (VideoPacket's).
  void line(std::string_view text, std::optional<SliceOrder> order = std::nullopt,
            bool placeholder = false);
  // One packet as its line gives it: its times as the line's fields read (seconds on the
  // container's time line, none for "N/A") and its key flag.
  void packet(std::optional<double> pts, std::optional<double> dts, bool key,
              std::optional<SliceOrder> order = std::nullopt, bool placeholder = false);
  // Room for `count` packets, where their number is known before they come.
  void reserve(std::size_t count);
  // The decoding times the file passes over before the listing's first packet, where the
  // listing does not begin at the file's first packet (place_untimed_packets' `skipped`).
  void skipped_before(double seconds) { skipped_ = seconds; }
  // The packets; where some have no presentation time, place_untimed_packets.
  std::vector<VideoPacket> take();

 private:
  double start_;
  bool counted_orders_;
  double skipped_ = 0;
  std::vector<VideoPacket> packets_;
  std::vector<bool> timed_;
};

}  // namespace zuvan
