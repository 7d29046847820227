/*
 * Bit-level reads over a byte span, most significant bit first, each checking the remaining bits
 * before moving.
 */
#include "raw/bit_reader.h"

namespace zuvan {

namespace {

// With 31 zeros the largest value is (2^31 - 1) + (2^31 - 1) = 2^32 - 2.
constexpr unsigned kMaxLeadingZeros = 31;

}  // namespace

std::optional<std::uint64_t> BitReader::read_bits(std::uint64_t n) {
  if (n > 64 || n > bits_left()) return std::nullopt;
  std::uint64_t value = 0;
  for (std::uint64_t i = 0; i < n; ++i) {
    // Position 10 reads byte 1, bit 7 - 2 = 5 counted from the bottom.
    const std::uint8_t byte = data_[position_ >> 3];
    const unsigned bit = (byte >> (7 - (position_ & 7))) & 1u;
    value = (value << 1) | bit;
    ++position_;
  }
  return value;
}

std::optional<bool> BitReader::read_flag() {
  const auto bit = read_bits(1);
  if (!bit) return std::nullopt;
  return *bit != 0;
}

bool BitReader::skip_bits(std::uint64_t n) {
  if (n > bits_left()) return false;
  position_ += n;
  return true;
}

std::optional<std::uint64_t> BitReader::read_ue() {
  const std::uint64_t start = position_;
  unsigned zeros = 0;
  while (true) {
    const auto bit = read_flag();
    if (!bit) break;
    if (*bit) {
      const auto suffix = read_bits(zeros);
      if (!suffix) break;
      // Bits 00101 give two zeros and suffix 01, so 3 + 1 = 4.
      return ((std::uint64_t{1} << zeros) - 1) + *suffix;
    }
    if (++zeros > kMaxLeadingZeros) break;
  }
  // A failed code rewinds to where it began.
  position_ = start;
  return std::nullopt;
}

std::optional<std::int64_t> BitReader::read_se() {
  const auto k = read_ue();
  if (!k) return std::nullopt;
  const auto value = static_cast<std::int64_t>(*k);
  // k = 3 gives 2, k = 4 gives -2.
  return (value & 1) != 0 ? (value + 1) / 2 : -(value / 2);
}

}  // namespace zuvan
