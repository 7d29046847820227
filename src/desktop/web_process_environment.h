// The environment the web view's processes start with: set once, before any thread exists,
// because the web process inherits this process's environment when the web view is built.
#pragma once

namespace zuvan {

// The page is painted on the web process's own thread rather than on extra painting threads:
// each of those keeps its own drawing context and caches, about 50 MB while a video plays,
// for a page that changes a few small areas at a time. And its scripts run without the
// JavaScript engine's compilers: they run briefly, on the user's input and the player's
// events, while the compilers' code and what they compile held about 10 MB of the web
// process's memory. A value the user set is kept.
void prepare_web_process_environment();

}  // namespace zuvan
