#include "raw/picture_order.h"

#include <algorithm>

#include "raw/bit_reader.h"
#include "raw/slice_header.h"

namespace zuvan {

namespace {

// The avcC record: version 1, then profile, compatibility, level, the length size and the
// count of sequence parameter sets, each after its 16-bit length.
constexpr std::uint8_t kAvcCVersion = 1;
constexpr std::size_t kAvcCHead = 6;
// A width of pic_order_cnt_lsb beyond this is no real stream's (the standard allows 16).
constexpr std::uint32_t kMostPocBits = 16;

// The next parameter set of a codec header's list (avcC, hvcC), which gives each after its
// 16-bit length, from `at` on; `at` moves past it. None where the length or the set would run
// past the header.
std::optional<Bytes> next_listed_set(Bytes header, std::size_t& at) {
  if (header.size() - at < 2) return std::nullopt;
  const std::size_t length = (std::size_t{header[at]} << 8) | header[at + 1];
  if (length > header.size() - at - 2) return std::nullopt;
  const Bytes set = header.subspan(at + 2, length);
  at += 2 + length;
  return set;
}

// The SEI payload type of a recovery point.
constexpr std::uint64_t kRecoveryPoint = 6;

// One SEI number (payload type or size): bytes of 255 added up to the first byte below it.
std::optional<std::uint64_t> sei_number(Bytes rbsp, std::size_t& at) {
  std::uint64_t value = 0;
  while (at < rbsp.size()) {
    const std::uint8_t byte = rbsp[at++];
    value += byte;
    if (byte != 0xFF) return value;
  }
  return std::nullopt;
}

// The recovery_frame_cnt of the recovery point among the messages of SEI NAL unit `nal`.
std::optional<std::uint64_t> recovery_frames(Bytes nal) {
  if (nal.size() < 2) return std::nullopt;
  const std::vector<std::uint8_t> rbsp = strip_emulation_prevention(nal.subspan(1));
  std::size_t at = 0;
  // The trailing bits (0x80) end the messages.
  while (at < rbsp.size() && rbsp[at] != 0x80) {
    const auto type = sei_number(rbsp, at);
    const auto size = type ? sei_number(rbsp, at) : std::nullopt;
    if (!size || *size > rbsp.size() - at) return std::nullopt;
    if (*type == kRecoveryPoint) {
      BitReader r(Bytes(rbsp).subspan(at, static_cast<std::size_t>(*size)));
      return r.read_ue();
    }
    at += static_cast<std::size_t>(*size);
  }
  return std::nullopt;
}

}  // namespace

std::size_t h264_length_size(Bytes extradata) {
  if (extradata.size() > kAvcCHead && extradata[0] == kAvcCVersion) {
    return static_cast<std::size_t>(extradata[4] & 3) + 1;
  }
  return 0;
}

bool h264_gradual_refresh(Bytes data, std::size_t length_size) {
  bool refresh = false;
  for (const Bytes nal : nal_units_of(data, length_size)) {
    const std::uint8_t type = h264_nal_type(nal);
    if (type == kH264IdrSlice) return false;
    if (type == kH264Sei && !refresh) refresh = recovery_frames(nal).value_or(0) > 0;
  }
  return refresh;
}

std::vector<Bytes> nal_units_of(Bytes data, std::size_t length_size) {
  std::vector<Bytes> units;
  if (length_size == 0) {
    std::size_t from = 0;
    while (const auto start = find_start_code(data, from)) {
      const std::size_t unit = *start + 3;
      const std::size_t end = find_start_code(data, unit).value_or(data.size());
      units.push_back(data.subspan(unit, end - unit));
      from = unit;
    }
    return units;
  }
  std::size_t at = 0;
  while (data.size() - at > length_size) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < length_size; ++i)
      length = (length << 8) | data[at + i];
    at += length_size;
    if (length > data.size() - at) break;
    units.push_back(data.subspan(at, length));
    at += length;
  }
  return units;
}

H264OrderReader::H264OrderReader(Bytes extradata) {
  if (extradata.size() > kAvcCHead && extradata[0] == kAvcCVersion) {
    length_size_ = h264_length_size(extradata);
    const std::size_t sets = extradata[5] & 0x1F;
    std::size_t at = kAvcCHead;
    for (std::size_t i = 0; i < sets; ++i) {
      const auto set = next_listed_set(extradata, at);
      if (!set) break;
      sequence(*set);
    }
    return;
  }
  for (const Bytes nal : nal_units_of(extradata, 0)) {
    if (h264_nal_type(nal) == kH264Sps) sequence(nal);
  }
}

void H264OrderReader::sequence(Bytes nal) {
  // A set that does not parse leaves the last good one in force.
  if (nal.size() < 2) return;
  if (auto sps = parse_h264_sps(nal.subspan(1))) sps_ = *sps;
}

std::optional<SliceOrder> H264OrderReader::packet(Bytes data) {
  for (const Bytes nal : nal_units_of(data, length_size_)) {
    const std::uint8_t type = h264_nal_type(nal);
    if (type == kH264Sps) {
      const auto before = sps_;
      sequence(nal);
      if (sps_ != before) sets_changed_ = true;
    }
    if (type == kH264NonIdrSlice || type == kH264IdrSlice) return slice(nal);
  }
  return std::nullopt;
}

std::optional<SliceOrder> H264OrderReader::slice(Bytes nal) {
  if (!sps_ || sps_->pic_order_cnt_type != 0 || sps_->log2_max_poc_lsb > kMostPocBits) {
    return std::nullopt;
  }
  slice_header_rbsp(nal, rbsp_);
  BitReader r(rbsp_);
  const auto head = read_slice_head(r, &*sps_);
  if (!head || head->bottom_field) return std::nullopt;
  const bool idr = h264_nal_type(nal) == kH264IdrSlice;
  if (idr && !r.skip_ue()) return std::nullopt;  // idr_pic_id
  const auto lsb = r.read_bits(sps_->log2_max_poc_lsb);
  if (!lsb) return std::nullopt;
  return SliceOrder{(nal[0] & 0x60) != 0,
                    idr,
                    static_cast<std::uint32_t>(*lsb),
                    std::uint32_t{1} << sps_->log2_max_poc_lsb,
                    static_cast<std::uint32_t>(head->frame_num),
                    std::uint32_t{1} << std::min<std::uint32_t>(sps_->log2_max_frame_num, 16)};
}

namespace {

// The hvcC record: version 1, then 20 bytes of profile and format, the length size, the count of
// arrays of parameter sets, each array a type, a 16-bit count and the sets after their 16-bit
// lengths.
constexpr std::uint8_t kHvcCVersion = 1;
constexpr std::size_t kHvcCHead = 23;
// More than the fields up to slice_pic_order_cnt_lsb take.
constexpr std::size_t kHevcSliceHeaderBytes = 32;

}  // namespace

std::size_t hevc_length_size(Bytes extradata) {
  if (extradata.size() > kHvcCHead && extradata[0] == kHvcCVersion) {
    return static_cast<std::size_t>(extradata[21] & 3) + 1;
  }
  return 0;
}

HevcOrderReader::HevcOrderReader(Bytes extradata) : length_size_(hevc_length_size(extradata)) {
  if (length_size_ > 0) {
    const std::size_t arrays = extradata[22];
    std::size_t at = kHvcCHead;
    for (std::size_t a = 0; a < arrays && extradata.size() - at >= 3; ++a) {
      const std::size_t count = (std::size_t{extradata[at + 1]} << 8) | extradata[at + 2];
      at += 3;
      for (std::size_t i = 0; i < count; ++i) {
        const auto set = next_listed_set(extradata, at);
        if (!set) return;
        parameter_set(*set);
      }
    }
    return;
  }
  for (const Bytes nal : nal_units_of(extradata, 0))
    parameter_set(nal);
}

void HevcOrderReader::parameter_set(Bytes nal) {
  // A set that does not parse leaves the last good one in force.
  if (nal.size() < 3) return;
  const std::uint8_t type = hevc_nal_type(nal);
  if (type == kHevcSps) {
    if (auto sps = parse_hevc_order_sps(nal.subspan(2))) sps_ = *sps;
  } else if (type == kHevcPps) {
    if (auto pps = parse_hevc_order_pps(nal.subspan(2)); pps && pps->id < pps_.size()) {
      pps_[pps->id] = *pps;
    }
  }
}

std::optional<SliceOrder> HevcOrderReader::packet(Bytes data) {
  for (const Bytes nal : nal_units_of(data, length_size_)) {
    const std::uint8_t type = hevc_nal_type(nal);
    if (type == kHevcSps || type == kHevcPps) {
      const auto sps = sps_;
      const auto pps = pps_;
      parameter_set(nal);
      if (sps_ != sps || pps_ != pps) sets_changed_ = true;
    }
    if (type <= kHevcLastPicture) return slice(nal);
  }
  return std::nullopt;
}

std::optional<SliceOrder> HevcOrderReader::slice(Bytes nal) {
  if (!sps_ || nal.size() < 3) return std::nullopt;
  const std::uint8_t type = hevc_nal_type(nal);
  const unsigned temporal_id = (nal[1] & 7) - 1u;
  strip_emulation_prevention(nal.subspan(2, std::min(nal.size(), kHevcSliceHeaderBytes) - 2),
                             rbsp_);
  BitReader r(rbsp_);
  const auto first = r.read_flag();
  if (!first || !*first) return std::nullopt;  // not the picture's first slice
  const bool irap = type >= kHevcFirstRandomAccess && type <= kHevcLastIrap;
  if (irap && !r.skip_bits(1)) return std::nullopt;  // no_output_of_prior_pics_flag
  const auto pps_id = r.read_ue();
  if (!pps_id || *pps_id >= pps_.size() || !pps_[*pps_id]) return std::nullopt;
  const HevcOrderPps& pps = *pps_[*pps_id];
  if (!r.skip_bits(pps.extra_slice_header_bits) || !r.skip_ue()) return std::nullopt;  // type
  if (pps.output_flag_present && !r.skip_bits(1)) return std::nullopt;
  if (sps_->separate_colour_plane && !r.skip_bits(2)) return std::nullopt;
  const bool idr = type == kHevcIdrWithLeading || type == kHevcIdrAlone;
  std::uint64_t lsb = 0;
  if (!idr) {
    const auto read = r.read_bits(sps_->log2_max_poc_lsb);
    if (!read) return std::nullopt;
    lsb = *read;
  }
  const bool leading = type >= kHevcRadlN && type <= kHevcRaslR;
  const bool sub_layer_only = type <= kHevcLastSubLayer && type % 2 == 0;
  // An IDR or BLA picture (IRAP other than CRA) starts the count afresh.
  const bool fresh = irap && type != kHevcCra;
  return SliceOrder{
      temporal_id == 0 && !leading && !sub_layer_only, fresh, static_cast<std::uint32_t>(lsb),
      std::uint32_t{1} << sps_->log2_max_poc_lsb,      0,     0};
}

}  // namespace zuvan
