// The mini player's managed state: the window's normal geometry, saved while mini mode is on.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "core/guarded.h"
#include "settings/settings_file.h"

namespace zuvan {

struct NormalGeometry {
  std::int32_t x = 0;  // outer position, physical pixels
  std::int32_t y = 0;
  std::uint32_t width = 0;  // inner size, physical pixels
  std::uint32_t height = 0;
  bool maximized = false;
};

// The rank of the switch's lock: held across a whole switch, which reads and saves the player's
// settings (so it comes before the settings save lock and every lock of the player's state).
// The window's own locks, which a switch waits on, have no rank.
inline constexpr LockRank kMiniSwitchLock{2, "mini_switching"};
static_assert(kMiniSwitchLock.order < kSettingsSaveLock.order);

struct MiniState {
  Guarded<std::optional<NormalGeometry>> saved;  // present while mini mode is on
  // Set while leaving mini mode gives the window back its geometry, until the window manager
  // has placed it: the sizes it passes through on the way are not the normal window's.
  std::atomic<bool> restoring{false};
  // Held across a whole switch into or out of mini mode by the command and the leave-mini
  // thread, so that one switch never reads the window while another reshapes it (it would
  // keep the mini window's geometry as the normal one). Not taken on the UI thread, whose
  // window queries a switch may be waiting for.
  RankedMutex switching{kMiniSwitchLock};
};

}  // namespace zuvan
