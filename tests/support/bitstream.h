// Writes H.264/HEVC syntax for tests: fields bit by bit, NAL units with emulation
// prevention, and byte streams with start codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zuvan::testing {

using ByteVector = std::vector<std::uint8_t>;

class BitWriter {
 public:
  BitWriter& bits(std::uint64_t value, unsigned n) {
    for (unsigned i = n; i-- > 0;)
      bit((value >> i) & 1);
    return *this;
  }
  BitWriter& flag(bool value) { return bits(value ? 1 : 0, 1); }
  // ue(v): as many leading zeros as the value + 1 has bits after its top one.
  BitWriter& ue(std::uint64_t value) {
    const std::uint64_t code = value + 1;
    unsigned length = 0;
    while ((code >> length) > 1)
      ++length;
    bits(0, length);
    return bits(code, length + 1);
  }
  BitWriter& se(std::int64_t value) {
    return ue(value > 0 ? static_cast<std::uint64_t>(2 * value - 1)
                        : static_cast<std::uint64_t>(-2 * value));
  }
  // rbsp_trailing_bits(): a one bit, then zeros up to the byte's end.
  ByteVector finish() {
    bit(1);
    while (count_ % 8 != 0)
      bit(0);
    return bytes_;
  }
  // The bytes written so far, the last one padded with zeros.
  ByteVector bytes() const { return bytes_; }
  std::uint64_t size_in_bits() const { return count_; }

 private:
  void bit(std::uint64_t b) {
    if (count_ % 8 == 0) bytes_.push_back(0);
    if (b != 0) bytes_.back() |= static_cast<std::uint8_t>(0x80 >> (count_ % 8));
    ++count_;
  }

  ByteVector bytes_;
  std::uint64_t count_ = 0;
};

// Inserts 03 wherever two zero bytes are followed by a byte of 0 to 3.
inline ByteVector add_emulation_prevention(const ByteVector& rbsp) {
  ByteVector out;
  unsigned zeros = 0;
  for (const std::uint8_t b : rbsp) {
    if (zeros >= 2 && b <= 3) {
      out.push_back(3);
      zeros = 0;
    }
    out.push_back(b);
    zeros = b == 0 ? zeros + 1 : 0;
  }
  return out;
}

inline ByteVector concat(std::initializer_list<ByteVector> parts) {
  ByteVector out;
  for (const auto& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline ByteVector bytes_of(std::initializer_list<int> values) {
  ByteVector out;
  for (int v : values)
    out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

inline std::string as_string(const ByteVector& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// ---- H.264 --------------------------------------------------------------------------------

struct H264SpsFields {
  int profile_idc = 100;
  unsigned log2_max_frame_num_minus4 = 0;
  bool frame_mbs_only = true;
  unsigned pic_order_cnt_type = 0;
  bool scaling_lists = false;  // a scaling matrix with every list present
  bool vui = true;
  bool aspect_ratio_255 = false;  // aspect_ratio_idc 255 with sar_width and sar_height
  bool video_signal_type = false;
  bool timing = true;
  std::uint32_t num_units_in_tick = 1;
  std::uint32_t time_scale = 50;
};

// seq_parameter_set_data() with rbsp trailing bits, without the NAL header byte. `timing_end`,
// when given, receives the number of bytes up to the end of time_scale.
inline ByteVector h264_sps_rbsp(const H264SpsFields& f, std::size_t* timing_end = nullptr) {
  BitWriter w;
  w.bits(f.profile_idc, 8).bits(0, 8).bits(30, 8).ue(0);
  if (f.profile_idc == 100) {
    w.ue(1).ue(0).ue(0).flag(false).flag(f.scaling_lists);
    for (int i = 0; f.scaling_lists && i < 8; ++i) {
      w.flag(true);
      const int size = i < 6 ? 16 : 64;
      if (i % 2 == 0) {
        // Every entry coded.
        for (int j = 0; j < size; ++j)
          w.se(1);
      } else {
        // A scale run to 0 half way, which ends the list there.
        int last = 8;
        for (int j = 0; j < size / 2 - 1; ++j, ++last)
          w.se(1);
        w.se(-last);
      }
    }
  }
  w.ue(f.log2_max_frame_num_minus4).ue(f.pic_order_cnt_type);
  if (f.pic_order_cnt_type == 0) w.ue(2);
  if (f.pic_order_cnt_type == 1) {
    w.flag(false).se(-1).se(2).ue(3).se(1).se(-2).se(3);
  }
  w.ue(4).flag(false).ue(19).ue(14).flag(f.frame_mbs_only);
  if (!f.frame_mbs_only) w.flag(false);
  w.flag(true).flag(false).flag(f.vui);
  if (f.vui) {
    w.flag(f.aspect_ratio_255);
    if (f.aspect_ratio_255) w.bits(255, 8).bits(4, 16).bits(3, 16);
    w.flag(false).flag(f.video_signal_type);
    if (f.video_signal_type) w.bits(5, 3).flag(false).flag(true).bits(1, 8).bits(1, 8).bits(1, 8);
    w.flag(false).flag(f.timing);
    if (f.timing) w.bits(f.num_units_in_tick, 32).bits(f.time_scale, 32);
    if (timing_end != nullptr) *timing_end = (w.size_in_bits() + 7) / 8;
    w.flag(true).flag(false).flag(false).flag(false).flag(false);
  }
  return w.finish();
}

// A NAL unit: the header byte, then the payload with emulation prevention.
inline ByteVector h264_nal(int type, const ByteVector& rbsp, int ref_idc = 3) {
  return concat({bytes_of({(ref_idc << 5) | type}), add_emulation_prevention(rbsp)});
}

inline ByteVector h264_sps(const H264SpsFields& f = {}) {
  return h264_nal(7, h264_sps_rbsp(f));
}

enum class Picture { Frame, Top, Bottom };

// A slice: first_mb_in_slice, slice_type, pic_parameter_set_id, frame_num (with the width of
// the SPS above) and the field flags when the SPS allows fields, then some coded data.
inline ByteVector h264_slice(int nal_type, unsigned slice_type, unsigned frame_num = 0,
                             Picture picture = Picture::Frame, unsigned first_mb = 0,
                             const H264SpsFields& sps = {}) {
  BitWriter w;
  w.ue(first_mb).ue(slice_type).ue(0).bits(frame_num, sps.log2_max_frame_num_minus4 + 4);
  if (!sps.frame_mbs_only) {
    w.flag(picture != Picture::Frame);
    if (picture != Picture::Frame) w.flag(picture == Picture::Bottom);
  }
  for (int i = 0; i < 40; ++i)
    w.bits(0xA5, 8);
  return h264_nal(nal_type, w.finish(), nal_type == 5 ? 3 : 1);
}

// A frame's slice with its order: as h264_slice, then idr_pic_id for an IDR and
// pic_order_cnt_lsb in the six bits of the SPS above (type 0), then some coded data.
inline ByteVector h264_ordered_slice(bool idr, int ref_idc, unsigned poc_lsb,
                                     unsigned frame_num = 0, const H264SpsFields& sps = {}) {
  BitWriter w;
  w.ue(0).ue(idr ? 7 : 5).ue(0).bits(frame_num, sps.log2_max_frame_num_minus4 + 4);
  if (!sps.frame_mbs_only) w.flag(false);
  if (idr) w.ue(3);
  w.bits(poc_lsb, 6);
  for (int i = 0; i < 40; ++i)
    w.bits(0xA5, 8);
  return h264_nal(idr ? 5 : 1, w.finish(), ref_idc);
}

// NAL units each after its length in `size` bytes, as MP4 and Matroska store them.
inline ByteVector with_lengths(std::initializer_list<ByteVector> units, unsigned size = 4) {
  ByteVector out;
  for (const auto& u : units) {
    for (unsigned i = size; i-- > 0;)
      out.push_back(static_cast<std::uint8_t>(u.size() >> (8 * i)));
    out.insert(out.end(), u.begin(), u.end());
  }
  return out;
}

// ---- HEVC ---------------------------------------------------------------------------------

struct HevcShortTermSet {
  bool predicted = false;  // inter_ref_pic_set_prediction_flag (not for the first set)
  unsigned negative = 1;
  unsigned positive = 0;
};

struct HevcSpsFields {
  unsigned sub_layers_minus1 = 0;
  bool scaling_list_data = false;
  bool pcm = false;
  std::vector<HevcShortTermSet> short_term_sets = {{}, {true}};
  unsigned short_term_set_count_override = 0;  // a count written without its sets
  bool long_term = false;
  bool vui = true;
  bool default_display_window = false;
  bool timing = true;
  std::uint32_t num_units_in_tick = 1;
  std::uint32_t time_scale = 25;
};

// seq_parameter_set_rbsp() with trailing bits, without the two-byte NAL header. `timing_end`,
// when given, receives the number of bytes up to the end of vui_time_scale.
inline ByteVector hevc_sps_rbsp(const HevcSpsFields& f, std::size_t* timing_end = nullptr) {
  BitWriter w;
  const unsigned l = f.sub_layers_minus1;
  w.bits(0, 4).bits(l, 3).flag(true);
  w.bits(0x01600000, 32).bits(0x90000000, 32).bits(0x5d, 32);  // general profile and level
  if (l > 0) {
    for (unsigned i = 0; i < l; ++i)
      w.flag(i % 2 == 0).flag(true);
    for (unsigned i = l; i < 8; ++i)
      w.bits(0, 2);
    for (unsigned i = 0; i < l; ++i) {
      if (i % 2 == 0) w.bits(0x0160, 16).bits(0x12345678, 32).bits(0x9abcdef0, 32).bits(0x11, 8);
      w.bits(0x5d, 8);
    }
  }
  w.ue(0).ue(1).ue(320).ue(240).flag(false).ue(0).ue(0).ue(4);
  w.flag(true);
  for (unsigned i = 0; i <= l; ++i)
    w.ue(4).ue(2).ue(0);
  w.ue(0).ue(3).ue(0).ue(3).ue(0).ue(0);
  w.flag(f.scaling_list_data);
  if (f.scaling_list_data) {
    w.flag(true);
    for (int size_id = 0; size_id < 4; ++size_id) {
      for (int matrix_id = 0; matrix_id < 6; matrix_id += size_id == 3 ? 3 : 1) {
        const bool explicit_list = matrix_id % 2 == 0;
        w.flag(explicit_list);
        if (!explicit_list) {
          w.ue(1);
          continue;
        }
        if (size_id > 1) w.se(8);
        const int coefficients = size_id == 0 ? 16 : 64;
        for (int k = 0; k < coefficients; ++k)
          w.se(k % 3 - 1);
      }
    }
  }
  w.flag(false).flag(true).flag(f.pcm);
  if (f.pcm) w.bits(7, 4).bits(7, 4).ue(0).ue(1).flag(false);
  if (f.short_term_set_count_override != 0) {
    w.ue(f.short_term_set_count_override);
  } else {
    w.ue(f.short_term_sets.size());
    unsigned previous_pocs = 0;
    for (std::size_t i = 0; i < f.short_term_sets.size(); ++i) {
      const auto& set = f.short_term_sets[i];
      if (i > 0) w.flag(set.predicted);
      if (set.predicted) {
        w.flag(false).ue(0);
        // used_by_curr_pic_flag for every entry of the previous set and one more.
        for (unsigned j = 0; j <= previous_pocs; ++j)
          w.flag(true);
        previous_pocs = previous_pocs + 1;
      } else {
        w.ue(set.negative).ue(set.positive);
        for (unsigned k = 0; k < set.negative + set.positive; ++k)
          w.ue(k).flag(true);
        previous_pocs = set.negative + set.positive;
      }
    }
  }
  w.flag(f.long_term);
  if (f.long_term) w.ue(2).bits(3, 8).flag(true).bits(5, 8).flag(false);
  w.flag(true).flag(true).flag(f.vui);
  if (f.vui) {
    w.flag(true).bits(255, 8).bits(1, 16).bits(1, 16);
    w.flag(false).flag(true).bits(5, 3).flag(false).flag(true).bits(1, 24);
    w.flag(true).ue(0).ue(0);
    w.flag(false).flag(false).flag(false).flag(f.default_display_window);
    if (f.default_display_window) w.ue(1).ue(2).ue(3).ue(4);
    w.flag(f.timing);
    if (f.timing) w.bits(f.num_units_in_tick, 32).bits(f.time_scale, 32);
    if (timing_end != nullptr) *timing_end = (w.size_in_bits() + 7) / 8;
    w.flag(false).flag(false);
  }
  w.flag(false).flag(false);
  return w.finish();
}

inline ByteVector hevc_nal(int type, const ByteVector& rbsp) {
  return concat({bytes_of({type << 1, 1}), add_emulation_prevention(rbsp)});
}

inline ByteVector hevc_sps(const HevcSpsFields& f = {}) {
  return hevc_nal(33, hevc_sps_rbsp(f));
}

// pic_parameter_set_rbsp() up to num_extra_slice_header_bits, with some more bits, as a NAL unit.
inline ByteVector hevc_pps(unsigned id = 0, bool output_flag_present = false,
                           unsigned extra_bits = 0) {
  BitWriter w;
  w.ue(id).ue(0).flag(false).flag(output_flag_present).bits(extra_bits, 3);
  w.bits(0xA5, 8).flag(true);
  return hevc_nal(34, w.finish());
}

// The first slice segment of a picture of NAL type `type` and temporal layer `temporal_id`
// whose order count's lowest bits are `poc_lsb` (8 bits, as hevc_sps() counts them; an IDR
// has none), after the picture parameter set `pps` (as hevc_pps(pps, output_flag_present,
// extra_bits) wrote it).
inline ByteVector hevc_ordered_slice(int type, unsigned poc_lsb, unsigned temporal_id = 0,
                                     unsigned pps = 0, bool output_flag_present = false,
                                     unsigned extra_bits = 0) {
  BitWriter w;
  w.flag(true);
  if (type >= 16 && type <= 23) w.flag(false);  // no_output_of_prior_pics_flag
  w.ue(pps).bits(0, extra_bits).ue(1);          // slice type P
  if (output_flag_present) w.flag(true);
  if (type != 19 && type != 20) w.bits(poc_lsb, 8);
  for (int i = 0; i < 40; ++i)
    w.bits(0xA5, 8);
  ByteVector nal = hevc_nal(type, w.finish());
  nal[1] = static_cast<std::uint8_t>(temporal_id + 1);
  return nal;
}

// A slice segment of a picture of the given NAL type; `first` is
// first_slice_segment_in_pic_flag.
inline ByteVector hevc_slice(int type, bool first = true) {
  ByteVector rbsp = bytes_of({first ? 0xC0 : 0x40});
  for (int i = 0; i < 40; ++i)
    rbsp.push_back(0x5A);
  return hevc_nal(type, rbsp);
}

// ---- byte streams -------------------------------------------------------------------------

// NAL units behind start codes: a four-byte one for the first unit, three-byte ones after.
inline ByteVector annex_b(const std::vector<ByteVector>& units) {
  ByteVector out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (i == 0) out.push_back(0);
    out.insert(out.end(), {0, 0, 1});
    out.insert(out.end(), units[i].begin(), units[i].end());
  }
  return out;
}

// Where each unit's start code begins in what annex_b() makes of `units`.
inline std::vector<std::uint64_t> annex_b_offsets(const std::vector<ByteVector>& units) {
  std::vector<std::uint64_t> offsets;
  std::uint64_t at = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    offsets.push_back(at);
    at += (i == 0 ? 4 : 3) + units[i].size();
  }
  return offsets;
}

}  // namespace zuvan::testing
