// Reads the fields of a parameter set or slice header, most significant bit first. Every
// width and count comes from the file, so every read checks the end of the data first: a
// read that would run past it fails and moves nothing.
#pragma once

#include <cstdint>
#include <optional>

#include "raw/nal_units.h"

namespace zuvan {

class BitReader {
 public:
  explicit BitReader(Bytes data) : data_(data) {}

  // The next n bits as an unsigned number; n = 0 gives 0. More than 64 bits fail.
  std::optional<std::uint64_t> read_bits(std::uint64_t n);
  std::optional<bool> read_flag();
  // Steps over n bits.
  bool skip_bits(std::uint64_t n);
  // One unsigned exp-Golomb code ue(v): at most 31 leading zero bits, then that many bits.
  std::optional<std::uint64_t> read_ue();
  // One signed exp-Golomb code se(v): ue value k gives (k + 1) / 2 when odd, -(k / 2) when even.
  std::optional<std::int64_t> read_se();
  // Steps over one ue(v) or se(v) code (both have the same length).
  bool skip_ue() { return read_ue().has_value(); }

  // Bits read so far, counted from the most significant bit of the first byte.
  std::uint64_t position() const { return position_; }

 private:
  std::uint64_t bits_left() const { return data_.size() * std::uint64_t{8} - position_; }

  Bytes data_;
  std::uint64_t position_ = 0;
};

}  // namespace zuvan
