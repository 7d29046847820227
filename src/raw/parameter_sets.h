// The sequence parameter sets of H.264 and HEVC, read as far as the frame rate (and, for
// H.264, the fields a slice header needs to tell frames from fields and to give a picture's
// place in the order pictures are shown).
#pragma once

#include <cstdint>
#include <optional>

#include "raw/frame_rate.h"
#include "raw/nal_units.h"

namespace zuvan {

struct SpsInfo {
  // None when the set has no timing information or declares an unusable rate.
  std::optional<FrameRate> fps;
  // The width of frame_num in slice headers (log2_max_frame_num_minus4 + 4, saturated).
  std::uint32_t log2_max_frame_num = 0;
  bool frame_mbs_only = false;
  bool separate_colour_plane = false;
  std::uint32_t pic_order_cnt_type = 0;
  // The width of pic_order_cnt_lsb in slice headers (log2_max_pic_order_cnt_lsb_minus4 + 4,
  // saturated); only with pic_order_cnt_type 0.
  std::uint32_t log2_max_poc_lsb = 0;

  friend bool operator==(const SpsInfo&, const SpsInfo&) = default;
};

// An H.264 sequence parameter set; `payload` is the NAL unit after its one-byte header. None
// when any field cannot be read. The rate is time_scale / (2 * num_units_in_tick).
std::optional<SpsInfo> parse_h264_sps(Bytes payload);

// What the order of HEVC pictures needs of a sequence parameter set.
struct HevcOrderSps {
  std::uint32_t log2_max_poc_lsb = 0;  // the width of slice_pic_order_cnt_lsb
  bool separate_colour_plane = false;

  friend bool operator==(const HevcOrderSps&, const HevcOrderSps&) = default;
};

// The fields above of an HEVC sequence parameter set; `payload` is the NAL unit after its
// two-byte header. None when they cannot be read.
std::optional<HevcOrderSps> parse_hevc_order_sps(Bytes payload);

// What the order of HEVC pictures needs of a picture parameter set: the fields of its slice
// headers before the picture's order count.
struct HevcOrderPps {
  std::uint64_t id = 0;
  bool dependent_slice_segments = false;
  bool output_flag_present = false;
  std::uint32_t extra_slice_header_bits = 0;

  friend bool operator==(const HevcOrderPps&, const HevcOrderPps&) = default;
};

// The fields above of an HEVC picture parameter set; `payload` as above.
std::optional<HevcOrderPps> parse_hevc_order_pps(Bytes payload);

// The frame rate of an HEVC sequence parameter set; `payload` is the NAL unit after its
// two-byte header. None when any field cannot be read or the set has no timing information.
// The rate is vui_time_scale / vui_num_units_in_tick.
std::optional<FrameRate> parse_hevc_sps(Bytes payload);

}  // namespace zuvan
