// A later launch of the program, handed over to the running instance.
#pragma once

#include <memory>

#include "shell/single_instance.h"

namespace zuvan {

class AppHandle;

// On the UI thread: brings the main window forward (a hidden window stays hidden) and opens
// the file the later launch names, on a thread of its own. A relative name is taken only
// when the later launch's working folder is known.
void on_second_instance(const std::shared_ptr<AppHandle>& app, const ForwardedLaunch& launch);

}  // namespace zuvan
