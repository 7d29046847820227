// The editor's two time constants, shared with the page: instants within half a millisecond
// count as one, and no stretch shorter than a tenth of a second is kept.
#pragma once

namespace zuvan {

inline constexpr double kSameInstant = 0.0005;
inline constexpr double kShortestPart = 0.1;

}  // namespace zuvan
