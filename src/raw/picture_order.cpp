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

std::uint8_t nal_type(Bytes nal) {
  return nal.empty() ? 0 : nal[0] & 0x1F;
}

}  // namespace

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
    length_size_ = (extradata[4] & 3) + 1;
    const std::size_t sets = extradata[5] & 0x1F;
    std::size_t at = kAvcCHead;
    for (std::size_t i = 0; i < sets && extradata.size() - at >= 2; ++i) {
      const std::size_t length = (std::size_t{extradata[at]} << 8) | extradata[at + 1];
      at += 2;
      if (length > extradata.size() - at) break;
      sequence(extradata.subspan(at, length));
      at += length;
    }
    return;
  }
  for (const Bytes nal : nal_units_of(extradata, 0)) {
    if (nal_type(nal) == kH264Sps) sequence(nal);
  }
}

void H264OrderReader::sequence(Bytes nal) {
  // A set that does not parse leaves the last good one in force.
  if (nal.size() < 2) return;
  if (auto sps = parse_h264_sps(nal.subspan(1))) sps_ = *sps;
}

std::optional<SliceOrder> H264OrderReader::packet(Bytes data) {
  for (const Bytes nal : nal_units_of(data, length_size_)) {
    const std::uint8_t type = nal_type(nal);
    if (type == kH264Sps) sequence(nal);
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
  const bool idr = nal_type(nal) == kH264IdrSlice;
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

}  // namespace zuvan
