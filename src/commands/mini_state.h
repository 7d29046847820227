// The mini player's managed state: the window's normal geometry, saved while mini mode is on.
#pragma once

#include <cstdint>
#include <optional>

#include "core/guarded.h"

namespace zuvan {

struct NormalGeometry {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool maximized = false;
};

struct MiniState {
  Guarded<std::optional<NormalGeometry>> saved;  // present while mini mode is on
};

}  // namespace zuvan
