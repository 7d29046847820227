// Desktop shortcut files (.lnk) named as media files.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace zuvan {

// The target of a shortcut file. Shortcuts of the other desktop cannot be read on this
// system: always a failure.
Result<std::string> resolve_shortcut(std::string_view path);

}  // namespace zuvan
