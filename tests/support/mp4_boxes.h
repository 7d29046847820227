// Byte-level changes to MP4 files that ffmpeg can't write, for fixtures of damaged or unusual
// sources.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zuvan::testing {

inline std::uint32_t get_u32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

inline void put_u32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (24 - 8 * i));
}

// The offset of the first box of `type` among the boxes of an MP4 file's bytes in [from, to),
// looking into the boxes named in `within` (their children follow their 8-byte heads).
inline std::optional<std::size_t> mp4_box(const std::string& bytes, std::size_t from,
                                          std::size_t to, const std::string& type,
                                          const std::vector<std::string>& within) {
  while (from + 8 <= to) {
    const std::size_t size = get_u32(bytes, from);
    if (size < 8 || from + size > to) return std::nullopt;
    const std::string name = bytes.substr(from + 4, 4);
    if (name == type) return from;
    if (std::find(within.begin(), within.end(), name) != within.end()) {
      if (auto inner = mp4_box(bytes, from + 8, from + size, type, within)) return inner;
    }
    from += size;
  }
  return std::nullopt;
}

// The boxes that hold the sample tables of an MP4 file's first track (mp4_box's `within`).
inline const std::vector<std::string> kFirstTrackTables = {"moov", "trak", "mdia", "minf", "stbl"};

// Zeroes the sizes of samples [from, to) of the first track, whose sample sizes must be listed
// one by one. False where its table is missing.
inline bool zero_sample_sizes(std::string& bytes, std::size_t from, std::size_t to) {
  const auto sizes = mp4_box(bytes, 0, bytes.size(), "stsz", kFirstTrackTables);
  if (!sizes) return false;
  for (std::size_t i = from; i < to; ++i)
    put_u32(bytes, *sizes + 20 + 4 * i, 0);
  return true;
}

// Puts an empty edit of `seconds` (in the movie's time scale) in front of the edit list of the
// file's first track, which must have one (version 0): its picture or sound then starts that
// much later. The boxes that hold the list grow by the entry; the file's index must follow its
// data (ffmpeg's default), which then moves nowhere. False where a box is missing.
inline bool insert_empty_edit(std::string& bytes, double seconds) {
  std::vector<std::size_t> holders;
  std::size_t from = 0;
  std::size_t to = bytes.size();
  for (const char* type : {"moov", "trak", "edts", "elst"}) {
    const auto box = mp4_box(bytes, from, to, type, {});
    if (!box) return false;
    holders.push_back(*box);
    from = *box + 8;
    to = *box + get_u32(bytes, *box);
  }
  const auto mvhd =
      mp4_box(bytes, holders[0] + 8, holders[0] + get_u32(bytes, holders[0]), "mvhd", {});
  if (!mvhd || bytes[*mvhd + 8] != 0 || bytes[holders[3] + 8] != 0) return false;
  const std::uint32_t scale = get_u32(bytes, *mvhd + 20);
  const std::size_t elst = holders[3];
  std::string entry(12, '\0');
  put_u32(entry, 0, static_cast<std::uint32_t>(seconds * scale));  // segment_duration
  put_u32(entry, 4, 0xFFFFFFFF);                                   // media_time -1: empty
  put_u32(entry, 8, 0x10000);                                      // rate 1.0
  bytes.insert(elst + 16, entry);
  put_u32(bytes, elst + 12, get_u32(bytes, elst + 12) + 1);
  for (const std::size_t box : holders)
    put_u32(bytes, box, get_u32(bytes, box) + 12);
  return true;
}

}  // namespace zuvan::testing
