#include "raw/parameter_sets.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "raw/bit_reader.h"

namespace zuvan {

namespace {

// A BitReader whose first failed read makes every later one fail too and read as 0, so that a
// parse can read a run of fields and check once. Every loop below is bounded by a count that
// was checked, so a failed read never makes one run long.
class FieldReader {
 public:
  explicit FieldReader(Bytes data) : bits_(data) {}

  bool failed() const { return failed_; }
  std::uint64_t bits(std::uint64_t n) { return take(bits_.read_bits(n)); }
  bool flag() { return bits(1) != 0; }
  std::uint64_t ue() { return take(bits_.read_ue()); }
  std::int64_t se() { return take(bits_.read_se()); }
  void skip(std::uint64_t n) {
    if (!failed_ && !bits_.skip_bits(n)) failed_ = true;
  }
  void skip_ue(std::uint64_t count = 1) {
    for (std::uint64_t i = 0; i < count && !failed_; ++i)
      ue();
  }

 private:
  template <class T>
  T take(std::optional<T> value) {
    if (failed_ || !value) {
      failed_ = true;
      return 0;
    }
    return *value;
  }

  BitReader bits_;
  bool failed_ = false;
};

// A field's value where the record keeps 32 bits: the largest such value when it is larger.
std::uint32_t saturated(std::uint64_t value) {
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

// Profiles whose sequence parameter set carries the chroma format, bit depths and scaling
// matrices.
constexpr std::array<std::uint8_t, 13> kHighProfiles = {44,  83,  86,  100, 110, 118, 122,
                                                        128, 134, 135, 138, 139, 244};

// scaling_list() of H.264: `size` entries, each a delta while the running value is not 0.
void skip_h264_scaling_list(FieldReader& r, int size) {
  std::int64_t last = 8;
  std::int64_t next = 8;
  for (int j = 0; j < size && !r.failed(); ++j) {
    if (next != 0) next = ((last + r.se() + 256) % 256 + 256) % 256;
    if (next != 0) last = next;
  }
}

// The video usability fields that come before the timing information in both codecs, as far
// as they are alike: aspect ratio, overscan, video signal type, chroma location.
void skip_vui_head(FieldReader& r) {
  if (r.flag() && r.bits(8) == 255) r.skip(32);  // sar_width, sar_height
  if (r.flag()) r.skip(1);
  if (r.flag()) {
    r.skip(4);                 // video_format, video_full_range_flag
    if (r.flag()) r.skip(24);  // colour primaries, transfer, matrix
  }
  if (r.flag()) r.skip_ue(2);
}

// scaling_list_data() of HEVC.
void skip_hevc_scaling_list(FieldReader& r) {
  for (int size_id = 0; size_id < 4; ++size_id) {
    for (int matrix_id = 0; matrix_id < 6; matrix_id += size_id == 3 ? 3 : 1) {
      if (!r.flag()) {
        r.skip_ue();  // scaling_list_pred_matrix_id_delta
      } else {
        if (size_id > 1) r.skip_ue();  // scaling_list_dc_coef_minus8
        r.skip_ue(std::min(64, 16 << (2 * size_id)));
      }
      if (r.failed()) return;
    }
  }
}

constexpr std::uint64_t kMaxPocCycle = 255;
constexpr std::uint64_t kMaxShortTermSets = 64;
constexpr std::uint64_t kMaxPicsPerSet = 32;
constexpr std::uint64_t kMaxLongTermPics = 32;

// st_ref_pic_set() for each of the sequence's short-term sets; false on a failed read or a
// count beyond its limit.
bool skip_short_term_sets(FieldReader& r) {
  const std::uint64_t sets = r.ue();
  if (r.failed() || sets > kMaxShortTermSets) return false;
  std::vector<std::uint64_t> delta_pocs(sets, 0);
  for (std::uint64_t i = 0; i < sets; ++i) {
    if (i > 0 && r.flag()) {
      r.skip(1);    // delta_rps_sign
      r.skip_ue();  // abs_delta_rps_minus1
      std::uint64_t used = 0;
      for (std::uint64_t j = 0; j <= delta_pocs[i - 1] && !r.failed(); ++j) {
        const bool used_by_current = r.flag();
        if (used_by_current || r.flag()) ++used;
      }
      delta_pocs[i] = used;
    } else {
      const std::uint64_t negative = r.ue();
      const std::uint64_t positive = r.ue();
      if (r.failed() || negative + positive > kMaxPicsPerSet) return false;
      for (std::uint64_t k = 0; k < negative + positive && !r.failed(); ++k) {
        r.skip_ue();
        r.skip(1);
      }
      delta_pocs[i] = negative + positive;
    }
    if (r.failed()) return false;
  }
  return true;
}

}  // namespace

std::optional<SpsInfo> parse_h264_sps(Bytes payload) {
  const std::vector<std::uint8_t> rbsp = strip_emulation_prevention(payload);
  if (rbsp.size() < 3) return std::nullopt;
  const std::uint8_t profile_idc = rbsp[0];
  FieldReader r(rbsp);
  r.skip(24);   // profile_idc, constraint flags, level_idc
  r.skip_ue();  // seq_parameter_set_id

  SpsInfo info;
  if (std::find(kHighProfiles.begin(), kHighProfiles.end(), profile_idc) != kHighProfiles.end()) {
    const std::uint64_t chroma_format_idc = r.ue();
    if (chroma_format_idc == 3) info.separate_colour_plane = r.flag();
    r.skip_ue(2);  // bit depths
    r.skip(1);     // qpprime_y_zero_transform_bypass_flag
    if (r.flag()) {
      const int lists = chroma_format_idc == 3 ? 12 : 8;
      for (int i = 0; i < lists && !r.failed(); ++i) {
        if (r.flag()) skip_h264_scaling_list(r, i < 6 ? 16 : 64);
      }
    }
  }
  info.log2_max_frame_num = saturated(r.ue() + 4);
  const std::uint64_t pic_order_cnt_type = r.ue();
  info.pic_order_cnt_type = saturated(pic_order_cnt_type);
  if (pic_order_cnt_type == 0) {
    info.log2_max_poc_lsb = saturated(r.ue() + 4);
  } else if (pic_order_cnt_type == 1) {
    r.skip(1);     // delta_pic_order_always_zero_flag
    r.skip_ue(2);  // offset_for_non_ref_pic, offset_for_top_to_bottom_field
    const std::uint64_t cycle = r.ue();
    if (r.failed() || cycle > kMaxPocCycle) return std::nullopt;
    r.skip_ue(cycle);
  }
  r.skip_ue();   // max_num_ref_frames
  r.skip(1);     // gaps_in_frame_num_value_allowed_flag
  r.skip_ue(2);  // picture width and height
  info.frame_mbs_only = r.flag();
  if (!info.frame_mbs_only) r.skip(1);  // mb_adaptive_frame_field_flag
  r.skip(1);                            // direct_8x8_inference_flag
  if (r.flag()) r.skip_ue(4);           // frame cropping offsets
  const bool vui = r.flag();
  if (r.failed()) return std::nullopt;
  if (!vui) return info;

  skip_vui_head(r);
  const bool timing = r.flag();
  if (r.failed()) return std::nullopt;
  if (!timing) return info;
  const std::uint64_t num_units_in_tick = r.bits(32);
  const std::uint64_t time_scale = r.bits(32);
  if (r.failed()) return std::nullopt;
  info.fps = reduce_frame_rate(time_scale, 2 * num_units_in_tick);
  return info;
}

namespace {

// An HEVC sequence parameter set read up to log2_max_pic_order_cnt_lsb_minus4, whose value is
// returned; none when the set is too short. `sub_layers` gets sps_max_sub_layers_minus1.
std::optional<std::uint64_t> read_hevc_sps_head(FieldReader& r,
                                                const std::vector<std::uint8_t>& rbsp,
                                                unsigned& sub_layers, bool& separate_colour_plane) {
  if (rbsp.size() < 13) return std::nullopt;
  sub_layers = (rbsp[0] >> 1) & 7;  // sps_max_sub_layers_minus1
  r.skip(8 + 96);                   // the first byte, then the general profile, tier and level
  if (sub_layers > 0) {
    if (rbsp.size() < 14) return std::nullopt;
    std::array<bool, 8> profile_present{};
    std::array<bool, 8> level_present{};
    for (unsigned i = 0; i < sub_layers; ++i) {
      profile_present[i] = r.flag();
      level_present[i] = r.flag();
    }
    r.skip(2 * (8 - sub_layers));  // reserved_zero_2bits
    for (unsigned i = 0; i < sub_layers; ++i) {
      if (profile_present[i]) r.skip(88);
      if (level_present[i]) r.skip(8);
    }
  }
  r.skip_ue();                                      // sps_seq_parameter_set_id
  separate_colour_plane = r.ue() == 3 && r.flag();  // chroma_format_idc, then the flag
  r.skip_ue(2);                                     // picture width and height
  if (r.flag()) r.skip_ue(4);                       // conformance window
  r.skip_ue(2);                                     // bit depths
  const std::uint64_t log2_max_poc_lsb_minus4 = r.ue();
  if (r.failed()) return std::nullopt;
  return log2_max_poc_lsb_minus4;
}

}  // namespace

std::optional<HevcOrderSps> parse_hevc_order_sps(Bytes payload) {
  const std::vector<std::uint8_t> rbsp = strip_emulation_prevention(payload);
  FieldReader r(rbsp);
  unsigned sub_layers = 0;
  bool separate = false;
  const auto minus4 = read_hevc_sps_head(r, rbsp, sub_layers, separate);
  // The standard allows 4 to 16 bits.
  if (!minus4 || *minus4 > 12) return std::nullopt;
  return HevcOrderSps{static_cast<std::uint32_t>(*minus4 + 4), separate};
}

std::optional<HevcOrderPps> parse_hevc_order_pps(Bytes payload) {
  const std::vector<std::uint8_t> rbsp = strip_emulation_prevention(payload);
  FieldReader r(rbsp);
  HevcOrderPps pps;
  pps.id = r.ue();
  r.skip_ue();  // pps_seq_parameter_set_id
  pps.dependent_slice_segments = r.flag();
  pps.output_flag_present = r.flag();
  pps.extra_slice_header_bits = static_cast<std::uint32_t>(r.bits(3));
  if (r.failed()) return std::nullopt;
  return pps;
}

std::optional<FrameRate> parse_hevc_sps(Bytes payload) {
  const std::vector<std::uint8_t> rbsp = strip_emulation_prevention(payload);
  FieldReader r(rbsp);
  unsigned sub_layers = 0;
  bool separate = false;
  const auto head = read_hevc_sps_head(r, rbsp, sub_layers, separate);
  if (!head) return std::nullopt;
  const std::uint64_t log2_max_poc_lsb_minus4 = *head;
  const bool ordering_for_all = r.flag();
  for (unsigned i = ordering_for_all ? 0 : sub_layers; i <= sub_layers; ++i)
    r.skip_ue(3);
  r.skip_ue(6);  // coding and transform block sizes, hierarchy depths
  if (r.flag() && r.flag()) skip_hevc_scaling_list(r);
  r.skip(2);  // amp_enabled_flag, sample_adaptive_offset_enabled_flag
  if (r.flag()) {
    r.skip(8);  // PCM bit depths
    r.skip_ue(2);
    r.skip(1);
  }
  if (r.failed() || !skip_short_term_sets(r)) return std::nullopt;
  if (r.flag()) {
    const std::uint64_t long_term = r.ue();
    if (r.failed() || long_term > kMaxLongTermPics) return std::nullopt;
    for (std::uint64_t i = 0; i < long_term && !r.failed(); ++i)
      r.skip(log2_max_poc_lsb_minus4 + 4 + 1);  // lt_ref_pic_poc_lsb_sps, its flag
  }
  r.skip(2);  // sps_temporal_mvp_enabled_flag, strong_intra_smoothing_enabled_flag
  if (!r.flag() || r.failed()) return std::nullopt;

  skip_vui_head(r);
  r.skip(3);                   // neutral chroma, field_seq_flag, frame_field_info_present_flag
  if (r.flag()) r.skip_ue(4);  // default display window
  if (!r.flag() || r.failed()) return std::nullopt;
  const std::uint64_t num_units_in_tick = r.bits(32);
  const std::uint64_t time_scale = r.bits(32);
  if (r.failed()) return std::nullopt;
  return reduce_frame_rate(time_scale, num_units_in_tick);
}

}  // namespace zuvan
