#include "raw/nal_units.h"

#include <cstring>

namespace zuvan {

std::optional<std::size_t> find_start_code(Bytes bytes, std::size_t from) {
  const std::size_t size = bytes.size();
  if (from >= size || size - from < 3) return std::nullopt;
  const std::uint8_t* data = bytes.data();
  // Look for the 01 byte, then at the two bytes before it: 01 is rare in coded data, and
  // memchr passes over the rest at memory speed.
  std::size_t i = from + 2;
  while (i < size) {
    const void* hit = std::memchr(data + i, 1, size - i);
    if (hit == nullptr) return std::nullopt;
    i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - data);
    if (data[i - 1] == 0 && data[i - 2] == 0) return i - 2;
    ++i;
  }
  return std::nullopt;
}

void strip_emulation_prevention(Bytes payload, std::vector<std::uint8_t>& out) {
  out.clear();
  out.reserve(payload.size());
  unsigned zeros = 0;
  for (const std::uint8_t byte : payload) {
    if (byte == 3 && zeros >= 2) {
      zeros = 0;
      continue;
    }
    out.push_back(byte);
    // Only "two or more" matters, so the count stops at 2.
    zeros = byte != 0 ? 0 : zeros < 2 ? zeros + 1 : 2;
  }
}

std::vector<std::uint8_t> strip_emulation_prevention(Bytes payload) {
  std::vector<std::uint8_t> out;
  strip_emulation_prevention(payload, out);
  return out;
}

}  // namespace zuvan
