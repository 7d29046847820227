// A filter of the system's open-file dialog, as the page hands it to the window's built-in
// "shell:dialog_open".
#pragma once

#include <string>
#include <vector>

namespace zuvan {

// Its name and the extensions of the files it offers ("*": every file).
struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;
};

}  // namespace zuvan
