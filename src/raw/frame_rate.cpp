/*
 * Reduces a rate fraction and rejects zero parts, parts over 32 bits and rates outside 1 to 1000.
 */
#include "raw/frame_rate.h"

#include <limits>
#include <numeric>

namespace zuvan {

std::optional<FrameRate> reduce_frame_rate(std::uint64_t n, std::uint64_t d) {
  if (n == 0 || d == 0) return std::nullopt;
  const std::uint64_t divisor = std::gcd(n, d);
  n /= divisor;
  d /= divisor;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  if (n > kMax || d > kMax) return std::nullopt;
  const double rate = static_cast<double>(n) / static_cast<double>(d);
  // 60000/2002 reduces to 30000/1001, about 29.97, and passes.
  if (rate < 1.0 || rate > 1000.0) return std::nullopt;
  return FrameRate{static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(d)};
}

}  // namespace zuvan
