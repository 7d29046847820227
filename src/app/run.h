// Process start of the windowed program: everything that needs no window, then the shell's
// event loop. The main window is built by the setup step once the loop runs.
#pragma once

namespace zuvan {

// Never returns normally: the process ends with the exit code asked of the event loop.
[[noreturn]] void run(int argc, char** argv);

}  // namespace zuvan
