// The page's module (desktop/page_view.h): zuvan-page.so, beside the program where it is built,
// in the program's library folder where it is installed. It is loaded with WebKit, on the UI
// thread, when the page is built: after the first picture.
#pragma once

#include <filesystem>
#include <vector>

#include "core/result.h"
#include "desktop/page_view.h"

namespace zuvan {

inline constexpr const char* kPageModuleName = "zuvan-page.so";

// Where the module is looked for, in this order: beside the program in `program_folder`, then
// in the library folder that the installed program finds it in.
std::vector<std::filesystem::path> page_module_candidates(
    const std::filesystem::path& program_folder);

// Loads the first of `candidates` that is a file and gives its entry point; an error that names
// the file and the loader's reason when it does not load or is no page module, or the places
// looked in when none is there.
Result<NewPageView> load_page_module(const std::vector<std::filesystem::path>& candidates);

// The program's own module, loaded at the first call; later calls give the first outcome.
Result<NewPageView> page_module();

}  // namespace zuvan
