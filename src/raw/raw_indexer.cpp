#include "raw/raw_indexer.h"

#include <algorithm>

#include "raw/bit_reader.h"
#include "raw/slice_header.h"

namespace zuvan {

namespace {

// slice_type mod 5.
constexpr std::uint64_t kSliceB = 1;
constexpr std::uint64_t kSliceI = 2;
constexpr std::uint64_t kSliceSi = 4;

}  // namespace

void RawIndexer::on_nal_unit(std::uint64_t offset, Bytes payload) {
  if (kind_ == RawKind::H264) {
    on_h264_unit(offset, payload);
  } else {
    on_hevc_unit(offset, payload);
  }
}

void RawIndexer::note_unit_before_picture(std::uint64_t offset) {
  if (!au_start_) au_start_ = offset;
}

void RawIndexer::add_key_point(std::uint64_t frame) {
  keypoints_.push_back(KeyPoint{frame, *au_start_});
  open_key_ = keypoints_.size() - 1;
}

void RawIndexer::on_h264_unit(std::uint64_t offset, Bytes payload) {
  if (payload.size() < 2) return;
  const std::uint8_t type = h264_nal_type(payload);
  if (type >= kH264Sei && type <= kH264Delimiter) {
    note_unit_before_picture(offset);
    if (type == kH264Sps) {
      sps_seen_ = true;
      // A set that does not parse leaves the last good one in force.
      if (auto sps = parse_h264_sps(payload.subspan(1))) sps_ = *sps;
    }
  } else if (type == kH264NonIdrSlice || type == kH264IdrSlice) {
    on_h264_slice(type, payload);
    au_start_.reset();
    sps_seen_ = false;
  }
}

void RawIndexer::on_h264_slice(std::uint8_t type, Bytes payload) {
  slice_header_rbsp(payload, slice_rbsp_);
  BitReader r(slice_rbsp_);
  const auto head = read_slice_head(r, sps_ ? &*sps_ : nullptr);
  if (!head) return;
  std::optional<Field> field;
  if (head->bottom_field) field = *head->bottom_field ? Field::Bottom : Field::Top;
  const std::uint64_t frame_num = head->frame_num;
  // A further slice of a picture already counted.
  if (head->first_mb_in_slice != 0) return;

  if (!field) {
    last_field_.reset();
  } else if (last_field_ && *last_field_ != *field && frame_num == last_frame_num_) {
    // The second field of a pair: the frame was counted with the first.
    last_field_.reset();
    return;
  } else {
    last_frame_num_ = frame_num;
    last_field_ = field;
  }

  const std::uint64_t kind = head->slice_type % 5;
  const bool intra = kind == kSliceI || kind == kSliceSi || type == kH264IdrSlice;
  const bool previous_idr = open_key_ ? last_intra_idr_ : true;
  if (intra) last_intra_idr_ = type == kH264IdrSlice;
  const std::uint64_t frame = total_frames_++;
  if (intra && sps_seen_ && au_start_) {
    add_key_point(frame);
  } else if (open_key_ && !previous_idr && kind == kSliceB) {
    // A B picture after a non-IDR key picture may refer to pictures before it, so decoding
    // from the key point drops it.
    ++keypoints_[*open_key_].frame;
  } else {
    open_key_.reset();
  }
}

void RawIndexer::on_hevc_unit(std::uint64_t offset, Bytes payload) {
  if (payload.size() < 3) return;
  const std::uint8_t type = hevc_nal_type(payload);
  if ((type >= kHevcVps && type <= kHevcDelimiter) || type == kHevcPrefixSei) {
    note_unit_before_picture(offset);
    if (type == kHevcSps) sps_seen_ = true;
    return;
  }
  if (type > kHevcLastPicture) return;
  const bool first_slice_segment = (payload[2] & 0x80) != 0;
  if (first_slice_segment) {
    const std::uint64_t frame = total_frames_++;
    const bool random_access = type >= kHevcFirstRandomAccess && type <= kHevcLastRandomAccess;
    if (random_access && sps_seen_ && au_start_) {
      add_key_point(frame);
    } else if (open_key_) {
      if (type == kHevcRaslN || type == kHevcRaslR) {
        // Skipped when decoding starts at the key point.
        ++keypoints_[*open_key_].frame;
      } else if (type != kHevcRadlN && type != kHevcRadlR) {
        open_key_.reset();
      }
    }
  }
  au_start_.reset();
  sps_seen_ = false;
}

}  // namespace zuvan
