// Saving the live settings record as settings.json: the whole text goes to a new temporary
// file beside it, is flushed to the disk and renamed over the old file (core/atomic_write.h),
// so settings.json is only ever replaced whole. All saves of the process are serialised.
#pragma once

#include <filesystem>

#include "core/guarded.h"
#include "core/result.h"
#include "settings/settings.h"

namespace zuvan {

// The rank of the lock that serialises the saves: it is held while the live record is copied,
// so it comes before every lock of the player's state (engine/player_state.h), and after the
// mini player's switch (commands/mini_state.h), which saves the mini window's place.
inline constexpr LockRank kSettingsSaveLock{5, "settings_save_lock"};

// Copies the live record (taking its mutex briefly: the caller must not hold it) and writes
// the copy to data_dir/settings.json, creating the data folder (mode 0700) and its missing
// parents. Error texts: "could not create {folder}: {system text}" and
// "could not save settings: {cause}"; on any failure the previous file is left as it was.
Status write_settings_file(const std::filesystem::path& data_dir, const Guarded<Settings>& live);

}  // namespace zuvan
