// Turns the NAL units of a raw stream, in file order, into its key points and frame count.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "raw/nal_units.h"
#include "raw/parameter_sets.h"
#include "raw/raw_kind.h"
#include "raw/raw_stream.h"

namespace zuvan {

// A key point is an access unit that carries a sequence parameter set and whose first picture
// is intra (H.264: an I or SI slice, or an IDR picture) or a random-access point (HEVC: BLA,
// IDR or CRA). Pictures that follow it in decoding order but cannot be decoded from it (the
// B pictures after a non-IDR I picture; HEVC's RASL pictures) move its frame one later each.
class RawIndexer {
 public:
  explicit RawIndexer(RawKind kind) : kind_(kind) {}

  // One NAL unit: `offset` is the file offset of its start code, `payload` its bytes from the
  // NAL header on (possibly only the head of a long unit).
  void on_nal_unit(std::uint64_t offset, Bytes payload);

  const std::vector<KeyPoint>& keypoints() const { return keypoints_; }
  std::uint64_t total_frames() const { return total_frames_; }

 private:
  enum class Field { Top, Bottom };

  void on_h264_unit(std::uint64_t offset, Bytes payload);
  void on_h264_slice(std::uint8_t type, Bytes payload);
  void on_hevc_unit(std::uint64_t offset, Bytes payload);
  // Where an access unit begins: its first non-picture unit, unless one came already.
  void note_unit_before_picture(std::uint64_t offset);
  void add_key_point(std::uint64_t frame);

  RawKind kind_;
  std::optional<std::uint64_t> au_start_;
  std::optional<std::size_t> open_key_;  // the key point later pictures may still move
  std::vector<KeyPoint> keypoints_;
  std::uint64_t total_frames_ = 0;
  std::uint64_t last_frame_num_ = 0;
  std::optional<Field> last_field_;  // the parity of a field that opened a pair
  std::optional<SpsInfo> sps_;
  bool sps_seen_ = false;  // in the access unit being gathered
  bool last_intra_idr_ = true;
  std::vector<std::uint8_t> slice_rbsp_;  // reused for every slice header
};

}  // namespace zuvan
