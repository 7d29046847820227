// The byte-stream layer of H.264/HEVC elementary streams: start codes (00 00 01) that
// separate NAL units, and the emulation-prevention bytes inside a unit's payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zuvan {

using Bytes = std::span<const std::uint8_t>;

// H.264 NAL unit types (the low five bits of the header byte).
inline constexpr std::uint8_t kH264NonIdrSlice = 1;
inline constexpr std::uint8_t kH264IdrSlice = 5;
inline constexpr std::uint8_t kH264Sei = 6;
inline constexpr std::uint8_t kH264Sps = 7;
inline constexpr std::uint8_t kH264Delimiter = 9;

// HEVC NAL unit types.
inline constexpr std::uint8_t kHevcRadlN = 6;  // leading pictures: RADL_N, RADL_R,
inline constexpr std::uint8_t kHevcRadlR = 7;
inline constexpr std::uint8_t kHevcRaslN = 8;  // RASL_N, RASL_R
inline constexpr std::uint8_t kHevcRaslR = 9;
inline constexpr std::uint8_t kHevcLastSubLayer = 14;  // the even types up to it: not referred to
inline constexpr std::uint8_t kHevcFirstRandomAccess = 16;  // BLA_W_LP
inline constexpr std::uint8_t kHevcBlaWithLeading = 16;     // BLA_W_LP: RASL pictures may follow
inline constexpr std::uint8_t kHevcBlaWithRadl = 17;        // BLA_W_RADL: only RADL ones may
inline constexpr std::uint8_t kHevcIdrWithLeading = 19;
inline constexpr std::uint8_t kHevcIdrAlone = 20;
inline constexpr std::uint8_t kHevcCra = 21;
inline constexpr std::uint8_t kHevcLastRandomAccess = 21;  // CRA_NUT
inline constexpr std::uint8_t kHevcLastIrap = 23;          // the last of the reserved IRAP types
inline constexpr std::uint8_t kHevcLastPicture = 31;
inline constexpr std::uint8_t kHevcVps = 32;
inline constexpr std::uint8_t kHevcSps = 33;
inline constexpr std::uint8_t kHevcPps = 34;
inline constexpr std::uint8_t kHevcDelimiter = 35;
inline constexpr std::uint8_t kHevcPrefixSei = 39;

// The type of an H.264 NAL unit (the low five bits of its header byte); 0 (unspecified) for an
// empty unit.
inline std::uint8_t h264_nal_type(Bytes nal) {
  return nal.empty() ? 0 : nal[0] & 0x1F;
}
// The type of an HEVC NAL unit (six bits after the first of its header); 0xFF, no type, for an
// empty unit.
inline std::uint8_t hevc_nal_type(Bytes nal) {
  return nal.empty() ? 0xFF : (nal[0] >> 1) & 0x3F;
}

// The first position i >= from where bytes i, i+1, i+2 are 00 00 01, all three inside
// `bytes`. A four-byte start code 00 00 00 01 is found at its second byte.
std::optional<std::size_t> find_start_code(Bytes bytes, std::size_t from);

// The raw byte sequence of a NAL payload: every 03 that follows two or more zero bytes is
// dropped, and the count of zeros starts again after it, so 00 00 03 00 00 03 01 gives
// 00 00 00 00 01.
std::vector<std::uint8_t> strip_emulation_prevention(Bytes payload);
// The same into `out` (cleared first), so that a caller can reuse one vector.
void strip_emulation_prevention(Bytes payload, std::vector<std::uint8_t>& out);

}  // namespace zuvan
