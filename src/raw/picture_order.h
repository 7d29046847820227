// Where the pictures of an H.264 stream stand in the order they are shown, as their slice
// headers count it, read from the packets of a file: NAL units with a length before each, as
// MP4 and Matroska store them, or with start codes, as MPEG-TS does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "raw/nal_units.h"
#include "raw/parameter_sets.h"

namespace zuvan {

struct SliceOrder {
  bool reference = false;       // nal_ref_idc is not 0: later pictures may refer to it
  bool idr = false;             // an IDR picture, which starts the count afresh
  std::uint32_t poc_lsb = 0;    // pic_order_cnt_lsb
  std::uint32_t poc_cycle = 0;  // MaxPicOrderCntLsb: the count's lowest bits wrap at it
  std::uint32_t frame_num = 0;  // the count of reference pictures, as the slice header gives it
  std::uint32_t frame_num_cycle = 0;  // MaxFrameNum: frame_num wraps at it; 0 for HEVC

  friend bool operator==(const SliceOrder&, const SliceOrder&) = default;
};

class H264OrderReader {
 public:
  // `extradata`: the stream's codec header, an avcC record (its first byte is 1) or parameter
  // sets with start codes; empty when the stream carries its parameter sets in its packets.
  explicit H264OrderReader(Bytes extradata);

  // The order of the picture whose packet is `data` (a sequence parameter set in the packet is
  // taken for it and the packets after it). None when the packet holds no slice that can be
  // read, no sequence parameter set is known, the set counts the order otherwise than in
  // pic_order_cnt_lsb (types 1 and 2), or the picture is a field.
  std::optional<SliceOrder> packet(Bytes data);
  // Whether a packet given so far held a sequence parameter set other than the one in force:
  // until one does, each packet's order depends on that packet alone.
  bool sets_changed() const { return sets_changed_; }

 private:
  void sequence(Bytes nal);
  std::optional<SliceOrder> slice(Bytes nal);

  std::size_t length_size_ = 0;  // the bytes of each NAL unit's length; 0: start codes
  std::optional<SpsInfo> sps_;
  bool sets_changed_ = false;
  std::vector<std::uint8_t> rbsp_;  // reused for every slice header
};

// The same for HEVC pictures: `reference` says the picture is one a later picture's order count
// is counted from (temporal layer 0, no leading picture, not a sub-layer non-reference one),
// `idr` that it starts the count afresh (IDR and BLA pictures); no frame_num.
class HevcOrderReader {
 public:
  // `extradata`: the stream's codec header, an hvcC record (its first byte is 1) or parameter
  // sets with start codes; empty when the stream carries its parameter sets in its packets.
  explicit HevcOrderReader(Bytes extradata);

  // The order of the picture whose packet is `data` (parameter sets in the packet are taken
  // for it and the packets after it). None when the packet holds no slice that can be read or
  // its parameter sets are not known.
  std::optional<SliceOrder> packet(Bytes data);
  // Whether a packet given so far changed the parameter sets in force (H264OrderReader's).
  bool sets_changed() const { return sets_changed_; }

 private:
  void parameter_set(Bytes nal);
  std::optional<SliceOrder> slice(Bytes nal);

  std::size_t length_size_ = 0;  // the bytes of each NAL unit's length; 0: start codes
  std::optional<HevcOrderSps> sps_;
  std::array<std::optional<HevcOrderPps>, 64> pps_{};
  bool sets_changed_ = false;
  std::vector<std::uint8_t> rbsp_;  // reused for every slice header
};

// The bytes of each NAL unit's length in the H.264 packets of a stream whose codec header is
// `extradata`: an avcC record's (1 to 4), else 0 (start codes).
std::size_t h264_length_size(Bytes extradata);
// The same for the HEVC packets of a stream whose codec header is `extradata`: an hvcC record's
// (1 to 4), else 0 (start codes).
std::size_t hevc_length_size(Bytes extradata);

// Whether the H.264 picture whose packet is `data` starts a gradual refresh: the packet has no
// IDR slice and a recovery point SEI whose recovery_frame_cnt is not 0 (an intra-refresh
// stream's key frames), so a decoder that starts there shows whole pictures only some pictures
// later, and holds back those before. A stretch copied from it can't start there.
bool h264_gradual_refresh(Bytes data, std::size_t length_size);

// The NAL units of `data`, each preceded by its length in `length_size` bytes (big-endian), or,
// when `length_size` is 0, separated by start codes. A length that runs past the data ends the
// list.
std::vector<Bytes> nal_units_of(Bytes data, std::size_t length_size);

}  // namespace zuvan
