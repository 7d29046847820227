#include "commands/desktop_commands.h"

#include <sys/stat.h>

#include "core/paths.h"
#include "core/platform_texts.h"
#include "services/default_apps.h"
#include "services/file_manager.h"

namespace zuvan {

namespace {

const std::string kNull = "null";

}  // namespace

Answer reveal_file(CommandCall& call) {
  ZUVAN_TAKE(args, call.args());
  // Any file the program wrote or opened may be shown: a screenshot, a saved video, GIF or
  // sound.
  const std::string path = absolute_path(args.get<std::string>(0));
  struct stat st {};
  if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &st) != 0 ||
      !S_ISREG(st.st_mode)) {
    return error("That file isn't there any more.");
  }
  if (Status shown = show_in_file_manager(path); !shown) {
    return error(std::string(platform_texts::kFileManagerNotOpened) + shown.error());
  }
  return kNull;
}

Answer open_default_apps(CommandCall&) {
  if (!open_default_apps_settings()) return error(platform_texts::kSettingsNotOpened);
  return kNull;
}

}  // namespace zuvan
