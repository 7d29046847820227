// Every test program runs with HOME and the XDG base folders (config, cache, data, state,
// runtime) in a temporary folder of its own, made before main and removed when the program
// exits: what a test, the libraries it loads (WebKit's caches, say) or a process it starts
// write there never reaches the home of whoever runs the tests, root included.
#pragma once

#include <filesystem>

namespace zuvan::testing {

// The program's temporary home.
const std::filesystem::path& test_home();

// A data folder that nobody can create, root included: a path below a regular file in the
// temporary home. Writes there fail, and leave nothing anywhere.
std::filesystem::path unusable_folder();

}  // namespace zuvan::testing
