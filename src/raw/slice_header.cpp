/*
 * Copies the start of an H.264 slice NAL unit without emulation prevention, then reads the first
 * slice-header fields from it bit by bit.
 */
#include "raw/slice_header.h"

#include <algorithm>

namespace zuvan {

namespace {

// More than the fields up to pic_order_cnt_lsb take, whatever their codes.
constexpr std::size_t kSliceHeaderBytes = 24;

}  // namespace

void slice_header_rbsp(Bytes nal, std::vector<std::uint8_t>& rbsp) {
  if (nal.empty()) {
    rbsp.clear();
    return;
  }
  // Skips the one-byte NAL header and keeps at most 23 header bytes: a 10-byte unit yields 9 bytes
  // and a 1-byte unit yields none.
  strip_emulation_prevention(nal.subspan(1, std::min(nal.size(), kSliceHeaderBytes) - 1), rbsp);
}

std::optional<SliceHead> read_slice_head(BitReader& r, const SpsInfo* sps) {
  SliceHead head;
  const auto first_mb_in_slice = r.read_ue();
  const auto slice_type = r.read_ue();
  if (!first_mb_in_slice || !slice_type || !r.skip_ue()) return std::nullopt;  // pps id
  head.first_mb_in_slice = *first_mb_in_slice;
  head.slice_type = *slice_type;
  // Without a sequence parameter set the widths of the later fields are unknown, so frame_num
  // stays 0 and no field flags are read.
  if (sps == nullptr) return head;
  if (sps->separate_colour_plane && !r.skip_bits(2)) return std::nullopt;  // colour_plane_id
  const auto frame_num = r.read_bits(sps->log2_max_frame_num);
  if (!frame_num) return std::nullopt;
  head.frame_num = *frame_num;
  // field_pic_flag is present only when the stream may hold fields, and bottom_field_flag only for
  // a field picture.
  if (!sps->frame_mbs_only) {
    const auto field_pic = r.read_flag();
    if (!field_pic) return std::nullopt;
    if (*field_pic) {
      const auto bottom = r.read_flag();
      if (!bottom) return std::nullopt;
      head.bottom_field = *bottom;
    }
  }
  return head;
}

}  // namespace zuvan
