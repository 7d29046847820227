// A stream's frame rate as a fraction in lowest terms.
#pragma once

#include <cstdint>
#include <optional>

namespace zuvan {

struct FrameRate {
  std::uint32_t num = 0;
  std::uint32_t den = 0;

  friend bool operator==(const FrameRate&, const FrameRate&) = default;
};

// The rate a stream plays at when it declares none.
inline constexpr FrameRate kDefaultRawRate{25, 1};

// n / d in lowest terms, when neither is 0, both fit 32 bits after reducing and the rate lies
// between 1 and 1000 frames per second (both ends included).
std::optional<FrameRate> reduce_frame_rate(std::uint64_t n, std::uint64_t d);

}  // namespace zuvan
