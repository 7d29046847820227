// The head of an H.264 slice header: the fields before the picture's order count, which the
// raw stream's indexer and the reading of a picture's order both need.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "raw/bit_reader.h"
#include "raw/nal_units.h"
#include "raw/parameter_sets.h"

namespace zuvan {

struct SliceHead {
  std::uint64_t first_mb_in_slice = 0;
  std::uint64_t slice_type = 0;
  std::uint64_t frame_num = 0;       // 0 when no sequence parameter set was given
  std::optional<bool> bottom_field;  // a field picture: whether it is the bottom field
};

// The first bytes of a slice NAL unit's header, after its one-byte NAL header, without
// emulation prevention, into `rbsp`: as many as the fields read here need.
void slice_header_rbsp(Bytes nal, std::vector<std::uint8_t>& rbsp);

// Reads first_mb_in_slice, slice_type and pic_parameter_set_id, then, with `sps`, the colour
// plane, frame_num and the field flags. None when a field runs past the data.
std::optional<SliceHead> read_slice_head(BitReader& r, const SpsInfo* sps);

}  // namespace zuvan
