/*
 * Every shortcut resolution fails here, whatever path is given.
 */
#include "player/shortcut.h"

namespace zuvan {

Result<std::string> resolve_shortcut(std::string_view) {
  return error("shortcut files cannot be read on this system");
}

}  // namespace zuvan
