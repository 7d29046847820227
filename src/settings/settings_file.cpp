#include "settings/settings_file.h"

#include <mutex>
#include <string>

#include "core/atomic_write.h"
#include "core/files.h"

namespace zuvan {

namespace {

RankedMutex settings_save_lock{kSettingsSaveLock};

}  // namespace

Status write_settings_file(const std::filesystem::path& data_dir, const Guarded<Settings>& live) {
  std::lock_guard save(settings_save_lock);
  const Settings copy = live.copy();

  if (data_dir.empty()) {
    return error(
        "could not save settings: no data folder is known (neither XDG_CONFIG_HOME "
        "nor a home folder is set)");
  }
  if (Status made = create_folders(data_dir, 0700); !made) {
    return error("could not create " + data_dir.string() + ": " + made.error());
  }
  // Numbered temporary names: a save of another process with a reused id, or a planted file,
  // never stands in the way.
  if (Status saved = write_file_atomically(data_dir / "settings.json",
                                           settings_to_pretty_json(copy), TempNaming::PerSave);
      !saved) {
    return error("could not save settings: " + saved.error());
  }
  return {};
}

}  // namespace zuvan
