/*
 * Takes GLib's XDG Pictures folder when it is absolute, else home/Pictures.
 */
#include "services/user_folders.h"

#include <glib.h>

namespace zuvan {

std::filesystem::path pictures_folder() {
  if (const char* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
      pictures != nullptr && *pictures == '/') {
    return pictures;
  }
  return std::filesystem::path(g_get_home_dir()) / "Pictures";
}

}  // namespace zuvan
